// The platform on Qt 6: the main window with its menu and GL surface, message boxes, the file
// dialog, the cursor, the key state, the overlay font and the info window. Needs a QApplication.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "ui/ui.h"
#include "views/menu.h"

// Whether an image can be written in the format the path's suffix names (.png, .jpg, .bmp, ...).
bool CanWriteImageFormat(const std::string& path);
// RGBA rows bottom-up into the image format the path's suffix names; false with a reason.
bool SaveImageFile(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgba, std::string& error);

class QtPlatform : public Platform, public TextWindowHost, public ViewWindowHost {
 public:
  QtPlatform();
  ~QtPlatform() override;

  int MessageBox(const std::string& text, const std::string& title, unsigned style) override;
  std::string ChooseFile(const std::string& initialDirectory, const std::string& initialFileName,
                         const std::string& title, const std::string& filterDescription,
                         const std::string& filterPattern) override;
  std::string ChooseSaveFile(const std::string& initialDirectory,
                             const std::string& initialFileName, const std::string& title,
                             const std::string& filterDescription,
                             const std::string& filterPattern) override;
  void ShowCursor(bool visible) override;
  void SetCursorPos(int x, int y) override;
  void CaptureMouse(bool capture) override;
  short GetAsyncKeyState(int virtualKey) override;

  bool RegisterWindowClass(const std::vector<MenuItem>& menu, WindowProcedure procedure) override;
  bool UnregisterWindowClass() override;
  bool ChangeDisplayMode(int width, int height, int bits) override;
  void RestoreDisplayMode() override;
  WindowHandle CreateMainWindow(const std::string& title, int clientWidth,
                                int clientHeight) override;
  bool DestroyMainWindow(WindowHandle window) override;
  DeviceContextHandle GetDeviceContext(WindowHandle window) override;
  bool ReleaseDeviceContext(WindowHandle window, DeviceContextHandle dc) override;
  int ChoosePixelFormat(DeviceContextHandle dc, const PixelFormatRequest& request) override;
  bool SetPixelFormat(DeviceContextHandle dc, int format) override;
  GLContextHandle CreateGLContext(DeviceContextHandle dc) override;
  bool MakeCurrent(DeviceContextHandle dc, GLContextHandle context) override;
  bool DeleteGLContext(GLContextHandle context) override;
  void SwapBuffers(DeviceContextHandle dc) override;
  double RefreshRate() override;
  void ShowMainWindow(WindowHandle window) override;
  void SetForegroundWindow(WindowHandle window) override;
  bool GetWindowRect(WindowHandle window, WindowRect& rect) override;
  void CheckMenuItem(WindowHandle window, int command, bool checked) override;
  DeviceContextHandle CurrentDeviceContext() override;
  GLContextHandle CurrentGLContext() override;
  DeviceContextHandle CreateOffscreenSurface() override;
  bool DestroyOffscreenSurface(DeviceContextHandle surface) override;
  GLContextHandle CreateOffscreenGLContext(DeviceContextHandle surface,
                                           GLContextHandle share) override;
  void* GetProcAddress(const char* name) override;
  bool PeekMessage(WindowMessage& message) override;
  void FramePresented(bool groundWaiting) override;
  void PostQuitMessage(int exitCode) override;

  bool CreateFont(const FontRequest& request) override;
  void DeleteFont() override;
  bool GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) override;
  void TextExtent(const std::string& text, int& width, int& height) override;

  // For scripted runs: message boxes go to standard error and take their default answer (as
  // HeadlessPlatform gives it), file dialogs are cancelled, so nothing waits for a user.
  void SetNonInteractive(bool nonInteractive);

  // The info window (dialog 102): modeless, owned by the main window.
  TextWindow* CreateInfoWindow() override;

  std::string ReadSetting(const std::string& key) override;
  void WriteSetting(const std::string& key, const std::string& value) override;
  bool SaveImage(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgba, std::string& error) override;
  std::string PicturesFolder() override;
  void SetClipboardText(const std::string& text) override;
  void SetWindowTitle(WindowHandle window, const std::string& title) override;
  void SetRecentLevelsMenu(WindowHandle window, const std::vector<std::string>& labels,
                           int firstCommand) override;
  std::string TakeDroppedFile() override;
  UndoHistory& History() override;
  OutlinerView& Outliner() override;
  void WatchLevelFiles(const std::vector<std::string>& paths) override;
  std::string SettingsFolder() override;
  PropertiesView& Properties() override;

  // The View menu's statistics window and texture browser.
  void OpenStatisticsWindow() override;
  void OpenTextureBrowser() override;
  void LevelClosing() override;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
