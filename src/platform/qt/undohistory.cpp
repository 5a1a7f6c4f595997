// The level's undo history: each step a QUndoCommand on one QUndoStack; the history window lists
// them and undoes or redoes up to the one clicked.
#include "platform/qt/undohistory.h"

#include <QDialog>
#include <QUndoView>
#include <QVBoxLayout>

#include "platform/qt/mainwindow.h"
#include "platform/qt/qtinternal.h"

namespace {

// The step has made its change when the command is pushed: the stack's first redo is that one.
class StepCommand : public QUndoCommand {
 public:
  explicit StepCommand(std::unique_ptr<UndoStep> step) : step_(std::move(step)) {
    setText(QString::fromStdString(step_->Text()));
  }
  void redo() override {
    if (pushed_) {
      pushed_ = false;
      return;
    }
    failed_ = !step_->Redo();
  }
  void undo() override {
    if (failed_) {
      failed_ = false;  // it made no change to take back
      return;
    }
    step_->Undo();
  }
  int id() const override { return 1; }  // the steps decide which of them merge
  bool mergeWith(const QUndoCommand* other) override {
    return step_->MergeWith(*static_cast<const StepCommand*>(other)->step_);
  }
  bool Failed() const { return failed_; }

 private:
  std::unique_ptr<UndoStep> step_;
  bool pushed_ = true;
  bool failed_ = false;
};

}  // namespace

QtUndoHistory::~QtUndoHistory() {
  // The stack clears itself as it goes: nothing is told of that.
  QObject::disconnect(&stack_, nullptr, nullptr, nullptr);
  delete window_;
}

QtUndoHistory::QtUndoHistory(const MainWindowState& window) : owner_(window) {
  stack_.setUndoLimit(static_cast<int>(kUndoStepLimit));
  QObject::connect(&stack_, &QUndoStack::indexChanged, [this] {
    StopAtFailedRedo();
    Changed();
  });
  QObject::connect(&stack_, &QUndoStack::cleanChanged, [this] { Changed(); });
}

bool QtUndoHistory::Push(std::unique_ptr<UndoStep> step) {
  if (!step->Redo()) return false;
  stack_.push(new StepCommand(std::move(step)));
  return true;
}

void QtUndoHistory::StopAtFailedRedo() {
  for (int i = 0; i < stack_.index(); ++i) {
    if (static_cast<const StepCommand*>(stack_.command(i))->Failed()) {
      stack_.setIndex(i);  // the steps after it undone again; its own undo does nothing
      return;
    }
  }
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
