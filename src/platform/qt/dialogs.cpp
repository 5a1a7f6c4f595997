// Message boxes, file dialogs and the hosts of the info, statistics and texture windows (their
// place beside the main window, the keyboard back to it as they close); a scripted run answers
// the boxes and dialogs itself.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>

#include "platform/qt/qtplatformimpl.h"
#include "platform/qt/testhooks.h"

namespace {

// Shows the message boxes and the open and save dialogs, and passes requests for the info,
// statistics and texture windows on to the functions that create them. While impl_->script is set,
// that HeadlessPlatform answers boxes and file choices and no Qt dialog is built. Otherwise a
// dialog runs its own event loop inside ReleaseGrabWhile, and FocusSurface then gives the keyboard
// back to the view. Both file choosers set up their own QFileDialog and share ChosenFile to run
// it; an empty path means that nothing was chosen.
QMessageBox::Icon IconOf(unsigned style) {
  switch (style & 0xF0) {
    case kBoxIconStop:
      return QMessageBox::Critical;
    case kBoxIconExclamation:
      return QMessageBox::Warning;
    case kBoxIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

// Turning this on again replaces the script with a fresh one; turning it off deletes it, and the
// next box or file choice is a Qt dialog again.
void QtPlatform::SetNonInteractive(bool nonInteractive) {
  impl_->script.reset(nonInteractive ? new HeadlessPlatform : nullptr);
  if (!impl_->script) return;
  impl_->script->echoBoxesToStderr = true;
  impl_->script->echoProgram = "veldview";
  AddFileAnswersFromEnvironment(impl_->script->fileAnswers);
}

// The result is found by matching the clicked button against the table built below, so the table's
// order matters: the first entry is the usual default, the second is what kBoxDefaultSecond picks,
// and the last is the answer when no button was clicked.
int QtPlatform::MessageBox(const std::string& text, const std::string& title, unsigned style) {
  if (impl_->script) return impl_->script->MessageBox(text, title, style);
  QWidget* owner = (style & kBoxOwnedByMainWindow) ? impl_->window.mainWindow : nullptr;
  QMessageBox box(IconOf(style), QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::NoButton, owner);
  // The text may carry paths and settings values: never read as rich text.
  box.setTextFormat(Qt::PlainText);
  struct Button {
    QMessageBox::StandardButton button;
    int result;
  };
  std::vector<Button> buttons;
  // The low four bits choose the buttons, the next four the icon (see IconOf). A value not listed
  // here gets a single OK.
  switch (style & 0xF) {
    case kBoxOkCancel:
      buttons = {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
      break;
    case kBoxYesNo:
      buttons = {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
      break;
    case kBoxRetryCancel:
      buttons = {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
      break;
    // Save and Discard come back as kIdYes and kIdNo, so the caller reads this box like a yes, no
    // or cancel question.
    case kBoxSaveDiscardCancel:
      buttons = {{QMessageBox::Save, kIdYes},
                 {QMessageBox::Discard, kIdNo},
                 {QMessageBox::Cancel, kIdCancel}};
      break;
    default:
      buttons = {{QMessageBox::Ok, kIdOk}};
      break;
  }
  for (const Button& b : buttons) box.addButton(b.button);
  // Return on the unsaved-changes question neither writes nor loses anything.
  box.setDefaultButton((style & 0xF) == kBoxSaveDiscardCancel ? QMessageBox::Cancel
                       : (style & kBoxDefaultSecond) && buttons.size() > 1
                           ? buttons[1].button
                           : buttons.front().button);
  impl_->window.ReleaseGrabWhile([&box] { box.exec(); });
  impl_->window.FocusSurface();
  QAbstractButton* clicked = box.clickedButton();
  // box.button() returns the widget made for a standard button, so comparing pointers finds the
  // entry. A null clicked matches none, because each entry was added to the box above.
  for (const Button& b : buttons)
    if (clicked == box.button(b.button)) return b.result;
  // Closed by Escape or the close box: the cancelling button, or OK for a single button.
  return buttons.size() > 1 ? buttons.back().result : kIdOk;
}

namespace {

// Runs the file dialog with the pointer free; the chosen path, or empty when cancelled.
std::string ChosenFile(MainWindowState& window, QFileDialog& dialog,
                       const std::string& initialFileName) {
  if (!initialFileName.empty()) dialog.selectFile(QString::fromStdString(initialFileName));
  bool accepted = false;
  // The result leaves the lambda through the captured reference. Focus goes back to the view after
  // a cancel as well, hence the test comes after FocusSurface.
  window.ReleaseGrabWhile([&] { accepted = dialog.exec() == QDialog::Accepted; });
  window.FocusSurface();
  if (!accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::string QtPlatform::ChooseFile(const std::string& initialDirectory,
                                   const std::string& initialFileName, const std::string& title,
                                   const std::string& filterDescription,
                                   const std::string& filterPattern) {
  if (impl_->script)
    return impl_->script->ChooseFile(initialDirectory, initialFileName, title, filterDescription,
                                     filterPattern);
  QFileDialog dialog(impl_->window.mainWindow, QString::fromStdString(title),
                     QString::fromStdString(initialDirectory));
  // Only one existing file can be accepted, so ChosenFile loses nothing by taking the first
  // selected entry.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt takes the pattern from the parentheses: "Levels" and "*.lvl" become "Levels (*.lvl)".
  dialog.setNameFilter(QString::fromStdString(filterDescription + " (" + filterPattern + ")"));
  return ChosenFile(impl_->window, dialog, initialFileName);
}

std::string QtPlatform::ChooseSaveFile(const std::string& initialDirectory,
                                       const std::string& initialFileName, const std::string& title,
                                       const std::string& filterDescription,
                                       const std::string& filterPattern) {
  if (impl_->script)
    return impl_->script->ChooseSaveFile(initialDirectory, initialFileName, title,
                                         filterDescription, filterPattern);
  QString directory = QString::fromStdString(initialDirectory);
  if (directory.isEmpty())
    directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QFileDialog dialog(impl_->window.mainWindow, QString::fromStdString(title), directory);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QString::fromStdString(filterDescription + " (" + filterPattern + ")"));
  // The text after the last dot becomes the suffix for a name typed without one: "*.lvl" gives
  // "lvl". "*.*" gives "*", which the next line turns away, so no suffix is added then.
  QString suffix = QString::fromStdString(filterPattern).section('.', -1);
  if (!suffix.isEmpty() && !suffix.contains('*')) dialog.setDefaultSuffix(suffix);
  return ChosenFile(impl_->window, dialog, initialFileName);
}

// Call this once the dialog is hidden, as the info window does before its deleteLater. The parent
// may be a widget inside a window, so its top-level window is the one activated; a missing or
// hidden owner is left alone.
void ReturnFocusToOwner(QWidget* dialog) {
  QWidget* owner = dialog->parentWidget();
  if (!owner || !owner->isVisible()) return;
  owner->window()->activateWindow();
}

// Puts the window to the right of the owner if it fits there, or else over the owner's right part.
// With the owner's right edge at 1000, a width of 300 and a screen ending at 1919, 1308 fits and
// the window goes to x 1008. With the edge at 1800, 2108 does not fit and it goes to 1500.
void PlaceBesideOwner(QWidget* window, QWidget* owner) {
  if (!owner) return;
  const QRect frame = owner->frameGeometry();
  const QScreen* screen = owner->screen();
  // Without a screen the empty rectangle has its right edge at -1, so an owner at ordinary
  // coordinates leads to the second branch.
  const QRect room = screen ? screen->availableGeometry() : QRect();
  const int gap = 8;
  if (frame.right() + gap + window->width() <= room.right()) {
    window->move(frame.right() + gap, frame.top());
  } else {
    // The lower bound keeps the left edge on the screen, so a window that is too wide runs out at
    // the right.
    window->move(std::max(room.left(), frame.right() - window->width()), frame.top());
  }
}

// The window deletes itself after its Close button is pressed, so the returned pointer must not be
// used past that point.
TextWindow* QtPlatform::CreateInfoWindow() {
  return CreateInfoDialog(impl_->window.mainWindow);
}

void QtPlatform::OpenStatisticsWindow() {
  if (impl_->window.mainWindow) OpenStatisticsDialog(impl_->window.mainWindow);
}

void QtPlatform::OpenTextureBrowser() {
  if (impl_->window.mainWindow) OpenTextureBrowserDialog(impl_->window.mainWindow);
}

UndoHistory& QtPlatform::History() {
  return impl_->history;
}

OutlinerView& QtPlatform::Outliner() {
  return impl_->outliner;
}

void QtPlatform::LevelClosing() {
  CloseTextureBrowserDialog();
}
