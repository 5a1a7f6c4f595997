/*
 * Answers platform calls from memory instead of a window system, and keeps the linear undo
 * history. Callers reach the installed object through ThePlatform. Scripted queues supply box
 * answers, file paths and messages from the front, with fallbacks once they run dry. Most window
 * calls pass through Succeeds, which logs the name and looks it up among the scripted failures,
 * and handles are addresses of private members that serve only as identities. The history keeps
 * applied steps before index_ and redoable ones from it onward, with clean_ marking the saved
 * position.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

namespace {

HeadlessPlatform gDefaultPlatform;
// Not owned: an installed platform must outlive its use or be replaced through SetPlatform first.
Platform* gPlatform = &gDefaultPlatform;

int DefaultAnswer(unsigned style) {
  const bool second = (style & kBoxDefaultSecond) != 0;
  // The low four bits hold the button set, so icons and flags drop out: 0x134 (yes/no, exclamation
  // icon, second default) gives 4 and answers kIdNo.
  switch (style & 0xF) {
    case kBoxOkCancel:
      return second ? kIdCancel : kIdOk;
    case kBoxYesNo:
      return second ? kIdNo : kIdYes;
    case kBoxRetryCancel:
      return kIdCancel;  // retrying forever would never end without a user
    case kBoxSaveDiscardCancel:
      return kIdNo;  // a script neither waits nor writes the level it did not save itself
    default:
      return kIdOk;
  }
}

}  // namespace

Platform& ThePlatform() {
  return *gPlatform;
}

void SetPlatform(Platform* platform) {
  gPlatform = platform ? platform : &gDefaultPlatform;
}

int HeadlessPlatform::MessageBox(const std::string& text, const std::string& title,
                                 unsigned style) {
  boxes.push_back(Box{text, title, style});
  if (echoBoxesToStderr)
    std::fprintf(stderr, "%s%s[%s] %s\n", echoProgram.c_str(), echoProgram.empty() ? "" : ": ",
                 title.c_str(), text.c_str());
  // Runs before the answer queue is read, so the callback can still queue the answer for this very
  // box.
  if (whileBoxOpen) whileBoxOpen(boxes.back());
  if (boxAnswers.empty()) return DefaultAnswer(style);
  int answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

std::string HeadlessPlatform::ChooseFile(const std::string& initialDirectory,
                                         const std::string& initialFileName,
                                         const std::string& title,
                                         const std::string& filterDescription,
                                         const std::string& filterPattern) {
  fileRequests.push_back(
      FileRequest{initialDirectory, initialFileName, title, filterDescription, filterPattern});
  if (fileAnswers.empty()) return std::string();
  std::string answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

short HeadlessPlatform::GetAsyncKeyState(int virtualKey) {
  bool down = std::find(keysDown.begin(), keysDown.end(), virtualKey) != keysDown.end();
  // Sets both the held bit and the pressed-since-last-query bit, so a key left in keysDown looks
  // freshly pressed on every query. As a short the value is negative.
  return down ? static_cast<short>(0x8001) : 0;
}

// Logs the call before deciding, so scripted failures appear in windowCalls too. Names are
// compared by content and must match exactly.
bool HeadlessPlatform::Succeeds(const char* call) {
  if (recordWindowCalls) windowCalls.push_back(call);
  return std::find(failingCalls.begin(), failingCalls.end(), call) == failingCalls.end();
}

bool HeadlessPlatform::ChangeDisplayMode(int, int, int) {
  displayModeChanged = Succeeds("ChangeDisplayMode");
  return displayModeChanged;
}

void HeadlessPlatform::RestoreDisplayMode() {
  windowCalls.push_back("RestoreDisplayMode");
  displayModeChanged = false;
}

WindowHandle HeadlessPlatform::CreateMainWindow(const std::string&, int, int) {
  return Succeeds("CreateMainWindow") ? &windowObject_ : nullptr;
}

bool HeadlessPlatform::DestroyMainWindow(WindowHandle) {
  // The window counts as hidden even when the destroy call is scripted to fail.
  windowVisible = false;
  return Succeeds("DestroyMainWindow");
}

DeviceContextHandle HeadlessPlatform::GetDeviceContext(WindowHandle) {
  return Succeeds("GetDeviceContext") ? &deviceObject_ : nullptr;
}

GLContextHandle HeadlessPlatform::CreateGLContext(DeviceContextHandle) {
  return Succeeds("CreateGLContext") ? &contextObject_ : nullptr;
}

bool HeadlessPlatform::MakeCurrent(DeviceContextHandle dc, GLContextHandle context) {
  // Releasing has a name of its own, so a scripted "MakeCurrent" failure leaves it working. On any
  // failure the previous context and device context stay current.
  if (!context) {
    windowCalls.push_back("MakeCurrent(none)");
    if (std::find(failingCalls.begin(), failingCalls.end(), "MakeCurrent(none)") !=
        failingCalls.end())
      return false;
    currentDC_ = nullptr;
    currentContext_ = nullptr;
    return true;
  }
  // The context's address alone tells the two cases apart; the device context is stored unchecked.
  const bool offscreen = context == &offscreenContextObject_;
  if (!Succeeds(offscreen ? "MakeCurrent(offscreen)" : "MakeCurrent")) return false;
  currentDC_ = dc;
  currentContext_ = context;
  return true;
}

DeviceContextHandle HeadlessPlatform::CreateOffscreenSurface() {
  return Succeeds("CreateOffscreenSurface") ? &offscreenSurfaceObject_ : nullptr;
}

GLContextHandle HeadlessPlatform::CreateOffscreenGLContext(DeviceContextHandle surface,
                                                           GLContextHandle) {
  // Succeeds comes first so that the call is logged even when the surface is not the one
  // CreateOffscreenSurface hands out.
  if (!Succeeds("CreateOffscreenGLContext") || surface != &offscreenSurfaceObject_) return nullptr;
  return &offscreenContextObject_;
}

void HeadlessPlatform::ShowMainWindow(WindowHandle) {
  windowCalls.push_back("ShowMainWindow");
  windowVisible = true;
}

bool HeadlessPlatform::GetWindowRect(WindowHandle, WindowRect& rect) {
  rect = windowRect;
  return true;
}

bool HeadlessPlatform::PeekMessage(WindowMessage& message) {
  if (messages.empty()) return false;
  message = messages.front();
  messages.pop_front();
  return true;
}

void HeadlessPlatform::PostQuitMessage(int exitCode) {
  WindowMessage quit;
  quit.message = kWmQuit;
  // A negative exit code is sign-extended to 64 bits; casting wParam back to int recovers it. The
  // message joins the back of the queue, so those already pending are delivered first.
  quit.wParam = static_cast<unsigned long long>(exitCode);
  messages.push_back(quit);
}

bool HeadlessPlatform::CreateFont(const FontRequest& request) {
  // The request is kept even if creation fails, so it can be inspected afterwards.
  font = request;
  fontCreated = Succeeds("CreateFont");
  return fontCreated;
}

// Every glyph is a filled block one pixel narrower than its advance, so drawn text is visible and
// its width is known exactly.
bool HeadlessPlatform::GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) {
  glyphs.assign(static_cast<size_t>(count), GlyphBitmap());
  for (int i = 0; i < count; ++i) {
    GlyphBitmap& glyph = glyphs[static_cast<size_t>(i)];
    glyph.advance = static_cast<float>(glyphAdvance);
    // A space keeps its advance but has zero size and no bits.
    if (firstChar + i == ' ') continue;
    glyph.width = glyphAdvance > 1 ? glyphAdvance - 1 : 1;
    glyph.height = glyphHeight;
    glyph.yOrigin = 3;
    // Rows are padded to whole bytes. With an advance of 10 the width is 9, so a row takes 2
    // bytes, 0xFF then 0x80, and 16 rows take 32.
    size_t rowBytes = static_cast<size_t>((glyph.width + 7) / 8);
    glyph.bits.assign(rowBytes * static_cast<size_t>(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y)
      for (int x = 0; x < glyph.width; ++x)
        glyph.bits[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] |=
            static_cast<unsigned char>(0x80 >> (x % 8));
  }
  return true;
}

void HeadlessPlatform::TextExtent(const std::string& text, int& width, int& height) {
  // Counts bytes, so a multi-byte UTF-8 character widens the text once per byte.
  width = static_cast<int>(text.size()) * glyphAdvance;
  height = glyphHeight;
}

std::string HeadlessPlatform::ReadSetting(const std::string& key) {
  auto found = settings.find(key);
  return found == settings.end() ? std::string() : found->second;
}

void HeadlessPlatform::WriteSetting(const std::string& key, const std::string& value) {
  if (value.empty()) {
    settings.erase(key);
  } else {
    settings[key] = value;
  }
}

// Records the image without encoding it.
bool HeadlessPlatform::SaveImage(const std::string& path, int width, int height,
                                 const std::vector<unsigned char>& rgba, std::string& error) {
  if (!Succeeds("SaveImage") ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "Permission denied";
    return false;
  }
  savedImages.push_back(SavedImage{path, width, height});
  return true;
}

std::string HeadlessPlatform::TakeDroppedFile() {
  if (droppedFiles.empty()) return std::string();
  std::string path = droppedFiles.front();
  droppedFiles.pop_front();
  return path;
}

bool MemoryUndoHistory::Push(std::unique_ptr<UndoStep> step) {
  // The step is applied here, so callers hand it over unapplied. If it fails, the history,
  // including the redoable steps, stays as it was.
  if (!step->Redo()) return false;
  steps_.resize(index_);
  // The saved state lay among the redo steps just dropped and can't be reached again. Saved at 5,
  // undone to 3, then a push: clean_ becomes -1.
  if (clean_ > static_cast<long long>(index_)) clean_ = -1;
  // No merging into the step that ends at the saved position: index_ would not move, and the
  // changed level would still pass for saved.
  if (index_ > 0 && clean_ != static_cast<long long>(index_) &&
      steps_[index_ - 1]->MergeWith(*step)) {
    Changed();
    return true;
  }
  steps_.push_back(std::move(step));
  ++index_;
  // At least one step is kept, even with a limit of 0. Dropping the oldest shifts every position
  // down by one: a saved mark at 1 becomes 0, while one at 0 becomes -1 because that state is
  // gone.
  while (steps_.size() > std::max<size_t>(limit, 1)) {
    steps_.pop_front();
    --index_;
    clean_ = clean_ > 0 ? clean_ - 1 : -1;  // the saved place may go with it
  }
  Changed();
  return true;
}

void MemoryUndoHistory::Undo() {
  if (!CanUndo()) return;
  --index_;
  steps_[index_]->Undo();
  Changed();
}

void MemoryUndoHistory::Redo() {
  // index_ advances only after the step succeeds, so a failed redo leaves the position unchanged
  // and sends no notification.
  if (!CanRedo() || !steps_[index_]->Redo()) return;
  ++index_;
  Changed();
}

std::string MemoryUndoHistory::UndoText() const {
  return CanUndo() ? steps_[index_ - 1]->Text() : std::string();
}

std::string MemoryUndoHistory::RedoText() const {
  return CanRedo() ? steps_[index_]->Text() : std::string();
}

void MemoryUndoHistory::Clear() {
  // The newest first, as they were made.
  while (!steps_.empty()) steps_.pop_back();
  index_ = 0;
  // Position 0 becomes the saved one, so an emptied history starts out clean.
  clean_ = 0;
  Changed();
}

void MemoryUndoHistory::SetClean() {
  clean_ = static_cast<long long>(index_);
  Changed();
}

void MemoryUndoHistory::MarkUnsaved() {
  // No position equals -1, so neither undo nor redo can return to a saved state until SetClean or
  // Clear runs.
  clean_ = -1;
  Changed();
}
