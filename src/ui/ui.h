// The log file, the silent trace and the two text windows (info and statistics).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// ---- Log file -------------------------------------------------------------------------------

extern FILE* gLogFile;

// Opens the log for writing, truncating an earlier one. Without it, logging is silently off.
bool OpenLogFile(const char* path);
void CloseLogFile();

// Formats into a 1024-byte buffer (longer text is cut to 1023 characters), writes the text
// unchanged and flushes. Returns 0 for a null format or no log file, else the flush result.
int LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A trace point: writes nothing and never formats its arguments.
template <typename... Args>
inline void DebugTrace(const char*, const Args&...) {}

// ---- Text windows ---------------------------------------------------------------------------

// The edit control of a text window, as the platform implements it.
class TextWindow {
 public:
  virtual ~TextWindow() = default;
  virtual void SetText(const std::string& text) = 0;
  // Replaces the current selection (the caret, unless the user selected text) with text.
  virtual void ReplaceSelection(const std::string& text) = 0;
  // Selects the range (1, 1) and scrolls the caret into view.
  virtual void ScrollToTop() = 0;
};

// Creates and shows info windows (modeless, owned by the main window).
class TextWindowHost {
 public:
  virtual ~TextWindowHost() = default;
  virtual TextWindow* CreateInfoWindow() = 0;
};

// The host that InfoPrint and ShowInfoWindow open windows with; null opens none.
void SetTextWindowHost(TextWindowHost* host);

// Never opened in this program, so the statistics functions cost only the null test.
extern TextWindow* gStatsWnd;
// Created on first use, null again after the user pressed "Close".
extern TextWindow* gInfoWnd;

// The "Close" button of a text window: forgets the window, so the next print opens a new one.
void TextWindowClosed(TextWindow* window);

void ClearStatsWindow();
void StatsPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowInfoWindow();
void InfoPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InfoScrollToTop();

// Writes a carriage return before every line feed, as the edit control expects.
std::string WithCarriageReturns(const std::string& text);

// ---- Recording windows (tests, headless tools) ------------------------------------------

// An edit control kept in memory, with its caret.
class RecordingTextWindow : public TextWindow {
 public:
  std::string text;
  size_t caret = 0;

  void SetText(const std::string& newText) override;
  void ReplaceSelection(const std::string& inserted) override;
  void ScrollToTop() override;
};

class RecordingTextWindowHost : public TextWindowHost {
 public:
  std::vector<std::unique_ptr<RecordingTextWindow>> windows;  // every window opened, in order

  TextWindow* CreateInfoWindow() override;
};

// ---- Text overlay (vv_ui_gl; needs the window's GL context current) --------------------------

// First of the 96 display lists, one per character code 32 to 127; 0 before BuildFont.
extern unsigned gFontBase;

// Creates the 14-pixel "Arial" overlay font and compiles its glyphs into the 96 lists.
void BuildFont();
void KillFont();

// One line at the current raster position on a box filled with the current colour; the text
// takes the raster colour.
void PrintBoxed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text from the current raster position: a line feed goes 18 pixels down to the line start, a
// tab to the next multiple of 100 pixels from the line start.
void PrintMultiline(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A part of the overlay that draws the same for the same window size and font: compiled into a
// display list while it is drawn the first time, and from then on drawn by calling the list.
class OverlayList {
 public:
  unsigned list = 0;
  int width = 0;  // the window size and the font it was compiled for
  int height = 0;
  unsigned font = 0;

  // Calls the list, or draws with draw() and compiles it when there is none for this window
  // size and font. Inside the compilation of another list it only draws.
  void Draw(int windowWidth, int windowHeight, void (*draw)());
  // Deletes the list (needs its GL context current).
  void Release();
};
