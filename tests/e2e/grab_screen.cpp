// grab_screen FILE.png [X Y WIDTH HEIGHT]: saves what the X display shows, all windows included,
// or the part of it given (for pictures of the program's windows under a virtual X server).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: grab_screen FILE.png [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  int area[4] = {0, 0, -1, -1};
  for (int i = 0; i < 4 && argc == 6; ++i) area[i] = std::atoi(argv[i + 2]);
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  // Quality 0: the strongest compression.
  if (!screen || !screen->grabWindow(0, area[0], area[1], area[2], area[3])
                      .save(QString::fromLocal8Bit(argv[1]), "PNG", 0)) {
    std::fprintf(stderr, "grab_screen: could not save '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
