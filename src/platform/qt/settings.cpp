// The viewer's own settings file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "platform/qt/qtinternal.h"

namespace {

// Settings files are a few lines; anything larger is not ours.
constexpr qint64 kMaxSettingsBytes = qint64{1} << 20;

// Text that the settings file format can hold: UTF-8 without NUL bytes.
bool LooksLikeSettingsText(const QByteArray& bytes) {
  if (bytes.contains('\0')) return false;
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  return !decoder.hasError();
}

const char* KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// The bytes of the regular file at path, at most kMaxSettingsBytes of them, read without
// blocking on whatever else the path may name. Missing: false with problem empty.
bool ReadSettingsBytes(const QString& path, QByteArray& bytes, std::string& problem) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info;
  if (stat(name.constData(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) problem = std::strerror(errno);
    return false;
  }
  // Only a regular file is opened: a pipe or a device could block or answer for ever.
  if (!S_ISREG(info.st_mode)) {
    problem = KindOfEntry(info.st_mode);
    return false;
  }
  const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "not a regular file";
  } else if (info.st_size > kMaxSettingsBytes) {
    problem = "larger than 1 MB";
  } else {
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qint64 total = 0;
    while (total < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = std::strerror(errno);
      if (n <= 0) break;
      total += n;
    }
    bytes.resize(total);
  }
  close(fd);
  return problem.empty();
}

// The values of settings text, parsed by Qt from a private copy (Qt reads settings only from
// files). False when a line did not parse; values then holds those that did.
bool ParseSettingsText(const QByteArray& bytes, QVariantMap& values) {
  values.clear();
  QTemporaryDir folder;
  QFile copy(folder.filePath("settings.ini"));
  if (!folder.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
    return false;
  copy.close();
  QSettings parsed(copy.fileName(), QSettings::IniFormat);
  for (const QString& key : parsed.allKeys()) values.insert(key, parsed.value(key));
  return parsed.status() == QSettings::NoError;
}

// The values as settings text, in Qt's format.
bool FormatSettingsText(const QVariantMap& values, QByteArray& bytes) {
  QTemporaryDir folder;
  if (!folder.isValid()) return false;
  const QString path = folder.filePath("settings.ini");
  {
    QSettings formatted(path, QSettings::IniFormat);
    for (auto entry = values.begin(); entry != values.end(); ++entry)
      formatted.setValue(entry.key(), entry.value());
    formatted.sync();
    if (formatted.status() != QSettings::NoError) return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values.isEmpty();
  bytes = file.readAll();
  return true;
}

}  // namespace

ViewerSettings::ViewerSettings() = default;

void ViewerSettings::Open() {
  if (opened_) return;
  opened_ = true;
  path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
          "/VeldView/VeldView.ini";
  if (!Load(values_)) inMemory_ = true;
}

bool ViewerSettings::Load(QVariantMap& values) {
  values.clear();
  QByteArray bytes;
  std::string problem;
  const bool read = ReadSettingsBytes(path_, bytes, problem);
  if (!read && problem.empty()) return true;  // no file yet
  if (read && !LooksLikeSettingsText(bytes)) problem = "not text";
  if (!problem.empty()) {
    LogMessage("\nWARNING: the viewer's settings file '%s' cannot be read (%s); it is ignored.",
               QFile::encodeName(path_).constData(), problem.c_str());
    return false;
  }
  if (ParseSettingsText(bytes, values)) return true;
  // What parsed serves the run; the file stays as the user left it.
  LogMessage(
      "\nWARNING: the viewer's settings file '%s' has lines that cannot be read; it is left as "
      "it is and settings last for this run only.",
      QFile::encodeName(path_).constData());
  return false;
}

bool ViewerSettings::Save(const QVariantMap& values) {
  QByteArray bytes;
  QSaveFile file(path_);
  const bool saved = FormatSettingsText(values, bytes) && QDir().mkpath(QFileInfo(path_).path()) &&
                     file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                     file.commit();
  if (!saved) {
    LogMessage(
        "\nWARNING: the viewer's settings file '%s' cannot be written; settings last for "
        "this run only.",
        QFile::encodeName(path_).constData());
  }
  return saved;
}

void ViewerSettings::Change(const QString& key, const QVariant& value) {
  Open();
  if (value.isValid()) {
    values_.insert(key, value);
  } else {
    values_.remove(key);
  }
  if (inMemory_) return;
  // The file as it is now, with this one change: what another run saved meanwhile stays.
  QVariantMap onDisk;
  if (!Load(onDisk)) {
    inMemory_ = true;
    return;
  }
  QVariantMap changed = onDisk;
  if (value.isValid()) {
    changed.insert(key, value);
  } else {
    changed.remove(key);
  }
  if (changed == onDisk) {
    values_ = onDisk;
  } else if (Save(changed)) {
    values_ = changed;
  } else {
    inMemory_ = true;
  }
}

std::string ViewerSettings::Read(const std::string& key) {
  Open();
  return values_.value(QString::fromStdString(key)).toString().toStdString();
}

void ViewerSettings::Write(const std::string& key, const std::string& value) {
  Change(QString::fromStdString(key),
         value.empty() ? QVariant() : QVariant(QString::fromStdString(value)));
}

QByteArray ViewerSettings::ReadBytes(const std::string& key) {
  Open();
  return values_.value(QString::fromStdString(key)).toByteArray();
}

void ViewerSettings::WriteBytes(const std::string& key, const QByteArray& bytes) {
  Change(QString::fromStdString(key), QVariant(bytes));
}

QString ViewerSettings::Folder() {
  Open();
  return QFileInfo(path_).path();
}
