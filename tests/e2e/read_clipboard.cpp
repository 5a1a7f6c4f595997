// read_clipboard: prints the text on the X display's clipboard (for the tests of Copy Camera).
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  std::puts(qPrintable(QGuiApplication::clipboard()->text()));
  return 0;
}
