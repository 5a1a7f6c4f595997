// The registry on Linux: the viewer's own settings file, then the Wine prefix's system.reg.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "location/location.h"
#include "ui/ui.h"

namespace {

// The registry read's buffer; a value needs room for its terminator.
constexpr size_t kValueBufferSize = 128;
// Larger files are not read at all: a settings file is a few lines, and a Wine registry of
// a prefix with much installed is a few tens of megabytes.
constexpr size_t kMaxSettingsFileSize = size_t{1} << 20;
constexpr size_t kMaxRegistryFileSize = size_t{64} << 20;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeDirectory() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// A leading ~ of a hand-written path stands for the home directory.
std::string ExpandHome(const std::string& path) {
  const std::string home = HomeDirectory();
  if (home.empty() || (path != "~" && !path.starts_with("~/"))) return path;
  return path == "~" ? home : JoinPath(home, path.substr(2));
}

// A whole regular file of at most maxBytes. Anything else (a directory, a pipe, a device, a
// larger file) is refused without blocking.
bool ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= maxBytes;
  char buffer[65536];
  while (ok) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      break;
    }
    out.append(buffer, static_cast<size_t>(count));
    ok = out.size() <= maxBytes;  // the file may have grown since fstat
  }
  close(fd);
  if (!ok) out.clear();
  return ok;
}

class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  // The next line without its line end ("\n" or "\r\n").
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
      line = rest_;
      rest_ = std::string_view();
    } else {
      line = rest_.substr(0, end);
      rest_ = rest_.substr(end + 1);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view rest_;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Registry text ends at its first NUL, as the C string read from the buffer does.
void CutAtNul(std::string& text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.erase(nul);
}

const char kKeySeparators[] = "\\/";

std::vector<std::string_view> KeyComponents(std::string_view path) {
  return SplitNonEmpty(path, kKeySeparators);
}

// The next non-empty component of a key path from pos; false after the last one.
bool NextKeyComponent(std::string_view path, size_t& pos, std::string_view& component) {
  size_t start = path.find_first_not_of(kKeySeparators, pos);
  if (start == std::string_view::npos) return false;
  size_t end = path.find_first_of(kKeySeparators, start);
  if (end == std::string_view::npos) end = path.size();
  component = path.substr(start, end - start);
  pos = end;
  return true;
}

// Without allocating: it runs for every key of a registry that may hold a hundred thousand.
bool SameKey(std::string_view a, std::string_view b) {
  size_t posA = 0, posB = 0;
  std::string_view partA, partB;
  bool any = false;
  while (NextKeyComponent(a, posA, partA)) {
    if (!NextKeyComponent(b, posB, partB) || !EqualsIgnoringCase(partA, partB)) return false;
    any = true;
  }
  return any && !NextKeyComponent(b, posB, partB);
}

// The same key as a 32-bit program on a 64-bit Windows sees it: SOFTWARE\Wow6432Node\...
std::string Wow6432Key(std::string_view keyPath) {
  std::vector<std::string_view> parts = KeyComponents(keyPath);
  if (parts.size() < 2 || !EqualsIgnoringCase(parts[0], "Software")) return std::string();
  std::string key = "Software\\Wow6432Node";
  for (size_t i = 1; i < parts.size(); ++i) key.append("\\").append(parts[i]);
  return key;
}

// UTF-8 from a mix of raw bytes and UTF-16 code units (paired surrogates combined, a lone one
// replaced).
class Utf8Writer {
 public:
  explicit Utf8Writer(std::string& out) : out_(out) {}

  void Byte(char c) {
    Flush();
    out_ += c;
  }

  void Unit(uint16_t unit) {
    bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pendingHigh_ && low) {
      Code(0x10000 + ((uint32_t{pendingHigh_} - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh_ = 0;
      return;
    }
    Flush();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pendingHigh_ = unit;
    } else {
      Code(low ? 0xFFFD : unit);
    }
  }

  void Flush() {
    if (pendingHigh_) Code(0xFFFD);
    pendingHigh_ = 0;
  }

 private:
  void Code(uint32_t code) {
    if (code < 0x80) {
      out_ += static_cast<char>(code);
    } else if (code < 0x800) {
      out_ += static_cast<char>(0xC0 | (code >> 6));
      out_ += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out_ += static_cast<char>(0xE0 | (code >> 12));
      out_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out_ += static_cast<char>(0xF0 | (code >> 18));
      out_ += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out_ += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string& out_;
  uint16_t pendingHigh_ = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

// The character of a letter escape; 0 for any other character.
char LetterEscape(char c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
      return '\x1b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return 0;
  }
}

// Text up to an unescaped endChar, from pos, with Wine's escapes decoded; pos ends after
// endChar. False when the line ends first.
bool ParseWineString(std::string_view line, size_t& pos, char endChar, std::string& out) {
  out.clear();
  Utf8Writer writer(out);
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == endChar) {
      writer.Flush();
      return true;
    }
    if (c != '\\') {
      writer.Byte(c);
      continue;
    }
    if (pos >= line.size()) return false;
    char escaped = line[pos++];
    if (escaped == 'x' && pos < line.size() && HexDigit(line[pos]) >= 0) {
      uint16_t unit = 0;
      for (int digits = 0; digits < 4 && pos < line.size() && HexDigit(line[pos]) >= 0; ++digits) {
        unit = static_cast<uint16_t>(unit * 16 + HexDigit(line[pos++]));
      }
      writer.Unit(unit);
    } else if (IsOctalDigit(escaped)) {
      uint16_t unit = static_cast<uint16_t>(escaped - '0');
      for (int digits = 1; digits < 3 && pos < line.size() && IsOctalDigit(line[pos]); ++digits) {
        unit = static_cast<uint16_t>(unit * 8 + (line[pos++] - '0'));
      }
      writer.Unit(unit);
    } else if (char letter = LetterEscape(escaped)) {
      writer.Unit(static_cast<unsigned char>(letter));
    } else {
      writer.Byte(escaped);  // \\, \", \[, \] and any other character stand for themselves
    }
  }
  return false;
}

// Comma-separated hex bytes, read as UTF-16LE text. A trailing '\' continues on the next line.
bool DecodeHexText(std::string_view data, LineReader& lines, std::string& out) {
  std::string joined;
  data = Trim(data);
  std::string_view next;
  while (!data.empty() && data.back() == '\\' && lines.Next(next)) {
    data.remove_suffix(1);
    joined.append(data);
    data = Trim(next);
  }
  joined.append(data);

  out.clear();
  Utf8Writer writer(out);
  int low = -1;  // the first byte of a unit
  for (std::string_view token : SplitNonEmpty(joined, ",")) {
    token = Trim(token);
    if (token.empty()) continue;
    if (token.size() > 2 || HexDigit(token[0]) < 0 ||
        (token.size() == 2 && HexDigit(token[1]) < 0)) {
      return false;
    }
    int value =
        token.size() == 1 ? HexDigit(token[0]) : HexDigit(token[0]) * 16 + HexDigit(token[1]);
    if (low < 0) {
      low = value;
    } else {
      writer.Unit(static_cast<uint16_t>(low | (value << 8)));
      low = -1;
    }
  }
  writer.Flush();
  return true;
}

// The text of a value's data when it is of a string type; false for other types and for damaged
// data.
bool DecodeWineData(std::string_view data, LineReader& lines, std::string& out) {
  size_t pos = 1;
  if (data.starts_with('"')) {
    return ParseWineString(data, pos, '"', out);
  }
  if (data.starts_with("str(")) {
    size_t close = data.find("):\"");
    if (close == std::string_view::npos) return false;
    pos = close + 3;
    return ParseWineString(data, pos, '"', out);
  }
  // REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ written as bytes.
  for (std::string_view type : {"hex(1):", "hex(2):", "hex(7):"}) {
    if (data.starts_with(type)) return DecodeHexText(data.substr(type.size()), lines, out);
  }
  return false;
}

}  // namespace

RegistryLookup FindSettingsValue(std::string_view text, std::string_view keyPath,
                                 std::string_view valueName, std::string& value) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  RegistryLookup result = RegistryLookup::kNoKey;
  bool inKey = false;
  LineReader lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      inKey = close != std::string_view::npos && SameKey(line.substr(1, close - 1), keyPath);
      if (inKey) result = RegistryLookup::kNoValue;
      continue;
    }
    size_t equals = line.find('=');
    if (!inKey || equals == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(Trim(line.substr(0, equals)), valueName)) continue;
    std::string_view data = Trim(line.substr(equals + 1));
    if (data.size() >= 2 && data.front() == '"' && data.back() == '"') {
      data = data.substr(1, data.size() - 2);
    }
    value.assign(data);
    CutAtNul(value);
    return RegistryLookup::kFound;
  }
  return result;
}

RegistryLookup FindWineRegistryValue(std::string_view text, std::string_view keyPath,
                                     std::string_view valueName, std::string& value) {
  LineReader lines(text);
  std::string_view line;
  if (!lines.Next(line) || !line.starts_with("WINE REGISTRY Version 2")) {
    return RegistryLookup::kNoKey;
  }
  RegistryLookup result = RegistryLookup::kNoKey;
  bool inKey = false;
  std::string name, data;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    size_t pos = 1;
    if (line.front() == '[') {
      inKey = ParseWineString(line, pos, ']', name) && SameKey(name, keyPath);
      if (inKey) result = RegistryLookup::kNoValue;
      continue;
    }
    if (!inKey) continue;
    if (line.front() == '@') {
      name.clear();
    } else if (line.front() != '"' || !ParseWineString(line, pos, '"', name)) {
      continue;
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') continue;
    if (!EqualsIgnoringCase(name, valueName)) continue;
    if (DecodeWineData(Trim(line.substr(pos + 1)), lines, data)) {
      CutAtNul(data);
      value = data;
      return RegistryLookup::kFound;
    }
  }
  return result;
}

std::string SettingsFilePath() {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') {  // a relative one is to be ignored
    std::string home = HomeDirectory();
    if (home.empty()) return std::string();
    config = JoinPath(home, ".config");
  }
  return JoinPath(config, "Quellmark/Veldmoor.conf");
}

std::string WinePrefixPath() {
  std::string prefix = Environment("WINEPREFIX");
  if (prefix.empty()) {
    std::string home = HomeDirectory();
    if (home.empty()) return std::string();
    prefix = JoinPath(home, ".wine");
  }
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

std::string WindowsPathToLinux(const std::string& value, const std::string& winePrefix) {
  char drive = value.empty() ? '\0' : value[0];
  bool letter = (drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z');
  if (!letter || value.size() < 2 || value[1] != ':' ||
      (value.size() > 2 && value[2] != '\\' && value[2] != '/')) {
    return value;
  }
  // The drive's entry is a symbolic link; an unmapped or dangling one (a disc drive without a
  // disc) is kept as it is, so that it starts to work once the disc is there.
  std::string root = JoinPath(winePrefix, "dosdevices/") + static_cast<char>(drive | 0x20) + ":";
  if (char* real = realpath(root.c_str(), nullptr)) {
    root = real;
    std::free(real);
  }
  std::string rest = value.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  size_t start = rest.find_first_not_of('/');
  return JoinPath(root, start == std::string::npos ? "" : rest.substr(start));
}

std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName) {
  bool keyFound = false;
  std::string value;
  // A hit counts only when it fits the buffer of the registry read.
  auto accept = [&](RegistryLookup lookup) {
    if (lookup != RegistryLookup::kNoKey) keyFound = true;
    return lookup == RegistryLookup::kFound && value.size() < kValueBufferSize;
  };

  std::string text;
  const std::string settings = SettingsFilePath();
  if (!settings.empty() && ReadBoundedFile(settings, kMaxSettingsFileSize, text) &&
      accept(FindSettingsValue(text, keyPath, valueName, value))) {
    return ExpandHome(value);
  }

  const std::string prefix = WinePrefixPath();
  if (!prefix.empty() &&
      ReadBoundedFile(JoinPath(prefix, "system.reg"), kMaxRegistryFileSize, text)) {
    for (const std::string& key : {keyPath, Wow6432Key(keyPath)}) {
      if (!key.empty() && accept(FindWineRegistryValue(text, key, valueName, value))) {
        return WindowsPathToLinux(value, prefix);
      }
    }
  }

  LogMessage(keyFound ? "\nWARNING: registry value not found."
                      : "\nWARNING: registry key not found.");
  return std::string();
}
