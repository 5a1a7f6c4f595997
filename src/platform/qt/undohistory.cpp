// The level's undo history: each step a QUndoCommand on one QUndoStack; the history window lists
// them and undoes or redoes up to the one clicked.
#include "platform/qt/undohistory.h"

#include <QDialog>
#include <QUndoView>
#include <QVBoxLayout>

#include "platform/qt/mainwindow.h"
#include "platform/qt/qtinternal.h"

namespace {

class StepCommand : public QUndoCommand {
 public:
  explicit StepCommand(std::unique_ptr<UndoStep> step) : step_(std::move(step)) {
    setText(QString::fromStdString(step_->Text()));
  }
  void redo() override { step_->Redo(); }
  void undo() override { step_->Undo(); }

 private:
  std::unique_ptr<UndoStep> step_;
};

}  // namespace

QtUndoHistory::~QtUndoHistory() {
  delete window_;
}

void QtUndoHistory::Push(std::unique_ptr<UndoStep> step) {
  stack_.push(new StepCommand(std::move(step)));
}

void QtUndoHistory::ShowWindow() {
  if (!window_) {
    QWidget* owner = owner_.mainWindow;
    auto* dialog = new QDialog(owner);
    dialog->setWindowTitle("Undo History");
    dialog->setModal(false);
    auto* layout = new QVBoxLayout(dialog);
    auto* view = new QUndoView(&stack_, dialog);
    view->setEmptyLabel("<level as opened>");
    layout->addWidget(view);
    dialog->resize(300, 360);
    if (owner) PlaceBesideOwner(dialog, owner);
    window_ = dialog;
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}
