// The outliner on the generated level of 20 000 objects with terrain, on Qt's offscreen platform:
// the tree built from the scene, the dock opened with it (the model set, the view laid out and
// painted), and each keystroke of a filter typed and cleared again. The scene's build of the same
// level is the baseline of the ratios, measured in the same iterations; the fastest runs count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "../quiet_stdout.h"
#include "app/app.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "platform/qt/mainwindow.h"
#include "platform/qt/outliner.h"
#include "scene/scene.h"

namespace {

constexpr int kObjects = 20000;
constexpr const char* kTyped = "instance_1999";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

QApplication& Application() {
  static int argc = 1;
  static char name[] = "outliner_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

// The level loaded and its scene built; returns the seconds of the build.
double LoadGeneratedLevel() {
  QuietStdout quiet;
  StopEditing();
  ResetScene();
  ::LoadGeneratedLevel(kObjects, true);
  const auto start = std::chrono::steady_clock::now();
  BuildScene();
  return Seconds(start);
}

// The dock's events handled: laid out and painted.
void Settle() {
  QApplication::processEvents();
  QApplication::processEvents();
}

void BM_OutlinerOpenAndFilter(benchmark::State& state) {
  Application();
  double scene = 1e9, tree = 1e9, open = 1e9, slowestKey = 1e9, clear = 1e9;
  for (auto _ : state) {
    scene = std::min(scene, LoadGeneratedLevel());

    MainWindowState window;
    window.mainWindow = new MainWindow(window);
    window.mainWindow->resize(1100, 660);
    window.mainWindow->show();
    Settle();
    auto start = std::chrono::steady_clock::now();
    const std::vector<OutlinerGroup> groups = OutlinerTree();
    tree = std::min(tree, Seconds(start));

    QtOutliner outliner(window);
    start = std::chrono::steady_clock::now();
    outliner.Show(true);
    outliner.SetTree(OutlinerTree());
    outliner.Select(groups.front().rows.back().id);
    Settle();
    open = std::min(open, Seconds(start));

    double slowest = 0;
    const std::string typed = kTyped;
    for (size_t length = 1; length <= typed.size(); ++length) {
      start = std::chrono::steady_clock::now();
      outliner.FilterBox()->setText(QString::fromStdString(typed.substr(0, length)));
      Settle();
      slowest = std::max(slowest, Seconds(start));
    }
    slowestKey = std::min(slowestKey, slowest);
    start = std::chrono::steady_clock::now();
    outliner.FilterBox()->clear();
    Settle();
    clear = std::min(clear, Seconds(start));

    delete window.mainWindow;
    window.mainWindow = nullptr;
  }
  state.counters["scene_ms"] = scene * 1e3;
  state.counters["tree_ms"] = tree * 1e3;
  state.counters["open_ms"] = open * 1e3;                     // target: under 100
  state.counters["slowest_keystroke_ms"] = slowestKey * 1e3;  // target: under 100
  state.counters["clear_ms"] = clear * 1e3;                   // target: under 100
  state.counters["open_ratio"] = open / scene;
  state.counters["keystroke_ratio"] = std::max(slowestKey, clear) / scene;
}
BENCHMARK(BM_OutlinerOpenAndFilter)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
