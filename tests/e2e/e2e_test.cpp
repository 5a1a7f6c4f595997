#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "levelkit/levelkit.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kVeldview = std::string(VV_BINARY_DIR) + "/veldview";
const std::string kScripts = std::string(VV_SOURCE_DIR) + "/tests/e2e";

// A run of veldview in a folder of its own, on a private X server, with the game's registry
// values in a settings file of its own pointing at the three files of level "e2e" in that
// folder. LEVEL in the command stands for the level's SWP path.
class ProgramRun {
 public:
  fs::path dir;
  int exitCode = -1;
  std::string out, err, log;

  ProgramRun(const std::string& name, std::string command) {
    dir = fs::current_path() / name;
    fs::remove_all(dir);
    WriteFile(dir / "config/Quellmark/Veldmoor.conf",
              "[SOFTWARE\\Quellmark\\Veldmoor]\nData Drive=" + (dir / "disc/").string() +
                  "\nInstalled Directory=" + (dir / "game/").string() + "\n");
    // A level that loads and holds nothing.
    fs::create_directories(dir / "disc/data");
    fs::create_directories(dir / "game");
    WriteFileBytes((dir / "disc/data/e2e.grf").string(), GrfBuilder().Bytes());
    WriteFileBytes((dir / "disc/data/e2e-130.pid").string(), PidBuilder().PidBytes());
    WriteFile(dir / "game/e2e-130.swp", "");
    const std::string level = (dir / "game/e2e-130.swp").string();
    for (size_t at; (at = command.find("LEVEL")) != std::string::npos;)
      command.replace(at, 5, level);
    const std::string shell = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" +
                              (dir / "config").string() + "' WINEPREFIX='" +
                              (dir / "no-wine").string() + "' timeout 120 " + kScripts +
                              "/with_xvfb.sh " + command + " >out.txt 2>err.txt";
    int status = std::system(shell.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out = ReadFile(dir / "out.txt");
    err = ReadFile(dir / "err.txt");
    log = ReadFile(dir / "debuglog.txt");
  }
};

// Runs the shell command and reads all it writes to standard output; status is pclose's.
bool RunForOutput(const std::string& command, std::string& output, int& status) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  status = pclose(pipe);
  return true;
}

// "camera X,Y,Z,YAW,PITCH" from the program's output.
bool FinalCamera(const std::string& out, float (&values)[5]) {
  size_t at = out.rfind("camera ");
  if (at == std::string::npos) return false;
  return std::sscanf(out.c_str() + at, "camera %f,%f,%f,%f,%f", &values[0], &values[1], &values[2],
                     &values[3], &values[4]) == 5;
}

void ExpectInOrder(const std::string& text, std::initializer_list<const char*> parts) {
  size_t at = 0;
  for (const char* part : parts) {
    size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\nin:\n" << text;
    at = found + 1;
  }
}

// Pixels of a colour class within [x0, x1) x [y0, y1), image coordinates (top row 0).
int CountPixels(const QImage& image, int x0, int y0, int x1, int y1, bool black) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      QRgb pixel = image.pixel(x, y);
      bool isBlack = qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64;
      bool isWhite = qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
      if (black ? isBlack : isWhite) ++count;
    }
  return count;
}

int Grey(const QImage& image, int x, int y) {
  QRgb pixel = image.pixel(x, y);
  return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) ? qRed(pixel) : -1;
}

TEST(EndToEnd, ScreenshotShowsTheEmptyViewWithHelpPanelAndReadOuts) {
  ProgramRun run("screenshot", kVeldview + " --frames 20 --screenshot shot.png LEVEL");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("camera 9.0000,-3.0000,5.0000,0.0000,0.0000"), std::string::npos)
      << run.out;
  ExpectInOrder(run.log,
                {"\n\n    CreateGLWindow\n    ==============\n", "\n\n    InitGL\n    =====\n",
                 "\nGL_AutoGenMipmaps: ", "\n\n    KillGLWindow\n    ============\n"});

  QImage image(QString::fromStdString((run.dir / "shot.png").string()));
  ASSERT_EQ(image.width(), 800);
  ASSERT_EQ(image.height(), 600);
  // White above the horizon, the flat terrain below it (the grey of a bake without terrain
  // layers, lit); the translucent grey panel from (40, 40) to (760, 560).
  EXPECT_EQ(Grey(image, 5, 300), 255);
  EXPECT_EQ(Grey(image, 39, 300), 255);
  EXPECT_EQ(Grey(image, 760, 300), 255);
  EXPECT_EQ(Grey(image, 400, 39), 255);
  EXPECT_GT(Grey(image, 400, 580), 100);
  EXPECT_LT(Grey(image, 400, 580), 240);
  for (auto [x, y] : {std::pair{40, 60}, {759, 290}, {759, 60}, {400, 300}})
    EXPECT_NEAR(Grey(image, x, y), 148, 2) << x << "," << y;
  // White help text from (100, 100); black read-outs at the top left and the fps at the right.
  EXPECT_GT(CountPixels(image, 100, 85, 300, 180, false), 100);
  EXPECT_GT(CountPixels(image, 10, 7, 200, 24, true), 50);   // Location
  EXPECT_GT(CountPixels(image, 10, 24, 200, 40, true), 50);  // Facing
  EXPECT_GT(CountPixels(image, 750, 3, 800, 20, true), 10);  // fps
  EXPECT_EQ(CountPixels(image, 200, 5, 700, 35, true), 0);
}

TEST(EndToEnd, HeldWMovesTheCameraForwardAndAltF4Ends) {
  ProgramRun run("keys", kScripts + "/drive_keys.sh " + kVeldview + " LEVEL hold-w alt-f4");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  float camera[5];
  ASSERT_TRUE(FinalCamera(run.out, camera)) << run.out;
  // Along +y, by one frame's step at least (a tenth of a second at speed 3.3), however few frames
  // the machine drew while W was down.
  EXPECT_GT(camera[1], -3 + 0.3f);
  EXPECT_FLOAT_EQ(camera[0], 9);
  EXPECT_FLOAT_EQ(camera[2], 5);
  EXPECT_FLOAT_EQ(camera[3], 0);  // no mouse look from the re-centring
  EXPECT_FLOAT_EQ(camera[4], 0);
  ExpectInOrder(run.log, {"InitGL", "KillGLWindow", "KillModels"});
}

TEST(EndToEnd, MouseLookTurnsOncePerMoveAndReCentresThePointer) {
  ProgramRun run("mouse", kScripts + "/drive_keys.sh " + kVeldview + " LEVEL mouse alt-f4");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  float camera[5];
  ASSERT_TRUE(FinalCamera(run.out, camera)) << run.out;
  EXPECT_FLOAT_EQ(camera[3], 20);  // 50 pixels right at 0.4 degrees per pixel
  EXPECT_FLOAT_EQ(camera[4], 10);  // 25 pixels down
  EXPECT_FLOAT_EQ(camera[1], -3);
}

TEST(EndToEnd, FileExitEndsTheProgramInOrder) {
  ProgramRun run("menu", kScripts + "/drive_keys.sh " + kVeldview + " LEVEL hold-w menu");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectInOrder(run.log, {"InitGL", "KillGLWindow", "KillModels"});
}

TEST(EndToEnd, InfoWindowClosesOnlyWithItsCloseButtonAndOpensAgain) {
  ProgramRun run("info", kScripts + "/drive_info.sh " + kVeldview + " LEVEL");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // After Escape, after "Close", after B again.
  EXPECT_EQ(run.out, "info window open\ninfo window closed\ninfo window open\n");
}

TEST(EndToEnd, CameraOptionReplacesTheStart) {
  ProgramRun run("camera", kVeldview + " --frames 2 --camera 1.5,-2,30,45,100 LEVEL");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("camera 1.5000,-2.0000,30.0000,45.0000,89.9000"), std::string::npos)
      << run.out;
}

TEST(EndToEnd, AFailedLoadInAScriptedRunSaysWhichFileAndWhyAndEndsWithOne) {
  ProgramRun run("failedload",
                 "sh -c ': >disc/data/e2e.grf && exec " + kVeldview + " --frames 2 LEVEL'");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string detail = "'" + (run.dir / "disc/data/e2e.grf").string() +
                             "': the file is shorter than the 48-byte header";
  EXPECT_NE(run.err.find("veldview: [ERROR] Could not load GRF file\n" + detail), std::string::npos)
      << run.err;
  EXPECT_NE(run.log.find("\n *** grf.Load failed ***\n " + detail), std::string::npos) << run.log;
}

// No dialog opens for a level named on the command line that is not there: a run that asked
// would wait until the timeout.
TEST(EndToEnd, ALevelFileThatIsNotThereOrNotAFileEndsTheRunAtOnce) {
  ProgramRun missing("missing", kVeldview + " missing-130.swp");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "veldview: missing-130.swp: No such file or directory\n");
  EXPECT_EQ(missing.log, "");  // ends before the log is opened
  ProgramRun directory("directory", kVeldview + " --frames 2 disc");
  EXPECT_EQ(directory.exitCode, 1);
  EXPECT_EQ(directory.err, "veldview: disc: is a directory\n");
  // A scripted run cannot answer the dialog that asks for a file it did not find.
  ProgramRun unanswered("unanswered",
                        "sh -c 'rm disc/data/e2e.grf && exec " + kVeldview + " --frames 2 LEVEL'");
  EXPECT_EQ(unanswered.exitCode, 1);
  EXPECT_NE(unanswered.err.find("veldview: the level's files were not found"), std::string::npos)
      << unanswered.err;
}

TEST(EndToEnd, WithoutADisplayTheProgramSaysWhyAndEndsWithOne) {
  struct Case {
    const char* environment;
    const char* message;
  } cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ",
       "veldview: no display: set DISPLAY (X11) or WAYLAND_DISPLAY\n"},
      // a display that no server holds: Qt's abort is caught
      {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000 ",
       "veldview: the display ':65000' does not answer: is its X server running"},
      // the viewer needs X11, which a Wayland desktop gives through XWayland
      {"env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-65000 ",
       "veldview: no X display: the viewer runs on Wayland through XWayland; set DISPLAY"},
  };
  for (const Case& c : cases) {
    std::string command = std::string(c.environment) + kVeldview + " --frames 1 2>&1";
    std::string output;
    int status = 0;
    ASSERT_TRUE(RunForOutput(command, output, status));
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

TEST(EndToEnd, HelpVersionAndBadOptionsNeedNoDisplay) {
  struct Case {
    const char* args;
    int exitCode;
    const char* text;
  } cases[] = {{"--help", 0, "Usage: veldview"},
               {"--version", 0, "veldview 0.0"},
               {"--frames x", 2, "--frames needs"}};
  for (const Case& c : cases) {
    std::string command = "env -u DISPLAY " + kVeldview + " " + c.args + " 2>&1";
    std::string output;
    int status = 0;
    ASSERT_TRUE(RunForOutput(command, output, status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args;
    EXPECT_NE(output.find(c.text), std::string::npos) << output;
  }
}

}  // namespace
