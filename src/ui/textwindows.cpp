/*
 * Formats printf-style text and inserts it at the caret of a statistics window or an info window,
 * each reached through a global pointer that may be null. The info window is opened through the
 * installed host when it is first needed, while nothing here opens a statistics window, so its
 * functions do nothing until other code sets the pointer. Line feeds gain a carriage return on the
 * way to either window. The recording classes implement the same interfaces in memory, with a
 * caret that moves as text is inserted.
 */
#include <cstdarg>

#include "ui/ui.h"

TextWindow* gStatsWnd = nullptr;
TextWindow* gInfoWnd = nullptr;

namespace {

TextWindowHost* gTextWindowHost = nullptr;

// Formats without a length limit: dumps of large objects are passed whole.
std::string FormatText(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, so the first pass runs on a copy and args stays fresh for the
  // second.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  // One byte more for the terminator that vsnprintf writes: "abc" gives length 3, a buffer of 4
  // and a final size of 3.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

void OpenInfoWindow() {
  if (!gInfoWnd && gTextWindowHost) gInfoWnd = gTextWindowHost->CreateInfoWindow();
}

}  // namespace

void SetTextWindowHost(TextWindowHost* host) {
  gTextWindowHost = host;
}

void TextWindowClosed(TextWindow* window) {
  if (window == gStatsWnd) gStatsWnd = nullptr;
  if (window == gInfoWnd) gInfoWnd = nullptr;
}

std::string WithCarriageReturns(const std::string& text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

void ClearStatsWindow() {
  if (gStatsWnd) gStatsWnd->SetText(std::string());
}

void StatsPrint(const char* format, ...) {
  if (!gStatsWnd || !format) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  gStatsWnd->ReplaceSelection(WithCarriageReturns(text));
}

void ShowInfoWindow() {
  OpenInfoWindow();
  if (gInfoWnd) gInfoWnd->SetText(std::string());
}

void InfoPrint(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  OpenInfoWindow();
  if (gInfoWnd) gInfoWnd->ReplaceSelection(WithCarriageReturns(text));
}

void InfoScrollToTop() {
  if (gInfoWnd) gInfoWnd->ScrollToTop();
}

void RecordingTextWindow::SetText(const std::string& newText) {
  text = newText;
  caret = 0;
}

void RecordingTextWindow::ReplaceSelection(const std::string& inserted) {
  text.insert(caret, inserted);
  caret += inserted.size();
}

void RecordingTextWindow::ScrollToTop() {
  caret = text.empty() ? 0 : 1;
}

TextWindow* RecordingTextWindowHost::CreateInfoWindow() {
  // The windows are held by pointer, so the addresses handed out stay valid when the vector grows.
  windows.push_back(std::make_unique<RecordingTextWindow>());
  return windows.back().get();
}
