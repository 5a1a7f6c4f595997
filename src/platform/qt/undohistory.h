// The level's undo history on a QUndoStack, and its window (a QUndoView). Private to the Qt
// platform.
#pragma once

#include <QPointer>
#include <QUndoStack>
#include <QWidget>

#include "platform/platform.h"

class MainWindowState;

class QtUndoHistory : public UndoHistory {
 public:
  // The history window is owned by the window's main window.
  explicit QtUndoHistory(const MainWindowState& window);
  ~QtUndoHistory() override;

  bool Push(std::unique_ptr<UndoStep> step) override;
  void Undo() override { stack_.undo(); }
  void Redo() override { stack_.redo(); }
  bool CanUndo() const override { return stack_.canUndo(); }
  bool CanRedo() const override { return stack_.canRedo(); }
  std::string UndoText() const override { return stack_.undoText().toStdString(); }
  std::string RedoText() const override { return stack_.redoText().toStdString(); }
  bool IsClean() const override { return stack_.isClean(); }
  void SetClean() override { stack_.setClean(); }
  void MarkUnsaved() override { stack_.resetClean(); }
  void Clear() override { stack_.clear(); }
  void ShowWindow() override;

 private:
  // A redo that failed leaves its step undone, and those after it too.
  void StopAtFailedRedo();

  QUndoStack stack_;
  QPointer<QWidget> window_;
  const MainWindowState& owner_;
};
