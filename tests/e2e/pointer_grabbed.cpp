// Prints "grabbed" when another client holds the pointer grab of the display, else "free".
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer_grabbed: no display\n");
    return 1;
  }
  const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
  std::puts(result == AlreadyGrabbed ? "grabbed" : "free");
  XCloseDisplay(display);
  return 0;
}
