// The watch on the level's files: a QFileSystemWatcher on the files and their folders, whose
// changes become one kWmLevelFilesChanged message once they have settled. Private to the Qt
// platform.
#pragma once

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include <string>
#include <vector>

class MainWindowState;

class LevelFileWatcher {
 public:
  explicit LevelFileWatcher(MainWindowState& window);
  // Watches these files instead of the ones before; none stops watching.
  void Watch(const std::vector<std::string>& paths);

 private:
  // A change seen: the message waits until no change came for a while (an editor writes a file
  // in several steps, a safe writer renames a new file over the old one).
  void Changed();
  void Settled();

  MainWindowState& window_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
  QStringList files_;
};
