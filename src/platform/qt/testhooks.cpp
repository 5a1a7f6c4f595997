// The test hooks behind the environment variables.
#include "platform/qt/testhooks.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <vector>

namespace {

// Replaced whole, so a test never reads half a file.
void WriteHookFile(const QString& path, const QByteArray& bytes) {
  // The bytes go to a temporary file that takes the name path only at commit. If opening or
  // writing fails, the earlier file stays and nobody is told.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(bytes);
  file.commit();
}

// The menus in the order they opened; each is listed from its show event to its hide event.
class OpenMenus : public QObject {
 public:
  explicit OpenMenus(const QString& path) : path_(path) {}

  // Returns false on every path, so a watched menu still handles its own show and hide.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) return false;
    // Taken out on both events, then added again on show, so a menu is listed at most once and the
    // latest opened is last. Showing A, then B, then hiding B gives A; A+B; A.
    std::erase(menus_, menu);
    if (event->type() == QEvent::Show) menus_.push_back(menu);
    // The popup takes the keyboard after its show event: written once the event is handled.
    QTimer::singleShot(0, this, [this] { Write(); });
    return false;
  }

 private:
  void Write() {
    QByteArray lines;
    // A menu destroyed while still listed leaves a null pointer here, which is skipped.
    for (const QPointer<QMenu>& menu : menus_)
      if (menu) lines += menu->title().remove('&').toUtf8() + "\n";
    WriteHookFile(path_, lines);
  }

  QString path_;
  std::vector<QPointer<QMenu>> menus_;
};

}  // namespace

void AddFileAnswersFromEnvironment(std::deque<std::string>& answers) {
  QFile file(qEnvironmentVariable("VELDVIEW_FILE_ANSWERS"));
  // Text mode turns CRLF into a plain newline, so no answer ends in a carriage return. Answers
  // join the back of the queue in file order.
  if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) answers.push_back(line.toStdString());
  }
}

void MirrorInfoText(QPlainTextEdit* edit) {
  const QString path = qEnvironmentVariable("VELDVIEW_INFO_TEXT");
  if (path.isEmpty()) return;
  // With edit as the context, the connection ends when edit is destroyed. Text already in it is
  // not written until the next change.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                   [edit, path] { WriteHookFile(path, edit->toPlainText().toUtf8()); });
}

// The statistics window calls this at each refresh, so the file is rewritten every second even
// when the text is unchanged.
void MirrorStatisticsText(const QString& text) {
  const QString path = qEnvironmentVariable("VELDVIEW_STATS_TEXT");
  if (path.isEmpty()) return;
  WriteHookFile(path, text.toUtf8());
}

void MirrorTextureList(const QAbstractItemModel& model) {
  const QString path = qEnvironmentVariable("VELDVIEW_TEXTURES_TEXT");
  if (path.isEmpty()) return;
  QByteArray lines;
  // One line per row: a name "a\nb" becomes "a  b".
  for (int i = 0; i < model.rowCount(QModelIndex()); ++i)
    lines += (model.index(i, 0).data().toString().replace('\n', "  ") + "\n").toUtf8();
  WriteHookFile(path, lines);
}

void MirrorPropertiesText(const QString& text) {
  const QString path = qEnvironmentVariable("VELDVIEW_PROPERTIES_TEXT");
  if (path.isEmpty()) return;
  WriteHookFile(path, text.toUtf8());
}

bool OutlinerStateMirrored() {
  return !qEnvironmentVariable("VELDVIEW_OUTLINER_TEXT").isEmpty();
}

void MirrorOutlinerState(const QString& text) {
  static QString last;
  const QString path = qEnvironmentVariable("VELDVIEW_OUTLINER_TEXT");
  // Unchanged text is not written again.
  if (path.isEmpty() || text == last) return;
  last = text;
  WriteHookFile(path, text.toUtf8());
}

void MirrorOpenMenus(QMenu* menu) {
  const QString path = qEnvironmentVariable("VELDVIEW_MENUS_TEXT");
  if (path.isEmpty()) return;
  // One filter serves all menus, since the list must span them. It keeps the path of the first
  // call and is never deleted.
  static OpenMenus* openMenus = new OpenMenus(path);
  menu->installEventFilter(openMenus);
}

bool HandledPausesMirrored() {
  // Read once and kept for the run.
  static const bool mirrored = !qEnvironmentVariable("VELDVIEW_HANDLED_TEXT").isEmpty();
  return mirrored;
}

void MirrorHandledPauses(int count) {
  const QString path = qEnvironmentVariable("VELDVIEW_HANDLED_TEXT");
  if (path.isEmpty()) return;
  WriteHookFile(path, QByteArray::number(count) + "\n");
}
