// The watch on the level's files.
#include "platform/qt/filewatcher.h"

#include <QFileInfo>

#include "platform/qt/qtplatformimpl.h"

namespace {

// Writes of one save come within this time of each other.
constexpr int kSettleMilliseconds = 400;

}  // namespace

LevelFileWatcher::LevelFileWatcher(MainWindowState& window) : window_(window) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  QObject::connect(&settle_, &QTimer::timeout, [this] { Settled(); });
  QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { Changed(); });
  // A file replaced by a rename leaves the watch on the old file; its folder sees the new one.
  QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { Changed(); });
}

void LevelFileWatcher::Watch(const std::vector<std::string>& paths) {
  settle_.stop();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  files_.clear();
  QStringList folders;
  for (const std::string& path : paths) {
    const QFileInfo file(QString::fromStdString(path));
    files_.push_back(file.absoluteFilePath());
    if (!folders.contains(file.absolutePath())) folders.push_back(file.absolutePath());
  }
  // Paths that do not exist (yet) are refused; the folder's watch brings them in later.
  for (const QString& path : files_ + folders)
    if (QFileInfo::exists(path)) watcher_.addPath(path);
}

void LevelFileWatcher::Changed() {
  settle_.start();
}

void LevelFileWatcher::Settled() {
  // A file replaced by a rename is watched again at its path: the watch stays with the old file
  // while that lives on (as a hard-linked backup), and goes when it is deleted.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  for (const QString& file : files_)
    if (QFileInfo::exists(file)) watcher_.addPath(file);
  // The window procedure tells a change of the level's files from one of their neighbours'.
  if (window_.mainWindow) window_.Post(kWmLevelFilesChanged, 0, 0);
}

void QtPlatform::WatchLevelFiles(const std::vector<std::string>& paths) {
  impl_->watcher.Watch(paths);
}

std::string QtPlatform::SettingsFolder() {
  return impl_->settings.Folder().toStdString();
}
