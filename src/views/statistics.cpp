// The statistics window's text: the frame's statistics lines, the counters and the frame rate.
#include <cstdio>

#include "core/core.h"
#include "views/statistics.h"

// Keeps the frames' statistics lines in memory and builds the window's text from them.
// StatisticsOpened points gStatsWnd at the recorder, each SetText on it counts a frame, and
// StatisticsText divides the frames counted since its previous call by the time between.
StatisticsRecorder gStatisticsRecorder;

namespace {

class FrameRateClock {
 public:
  bool started = false;
  double time = 0;
  long long frames = 0;
  double framesPerSecond = 0;
};
FrameRateClock gFrameRate;

std::string WithoutCarriageReturns(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (char c : text)
    if (c != '\r') plain += c;
  return plain;
}

}  // namespace

void StatisticsRecorder::SetText(const std::string& newText) {
  ++frames;
  RecordingTextWindow::SetText(newText);
}

void StatisticsOpened() {
  gStatsWnd = &gStatisticsRecorder;
}

void StatisticsClosed() {
  // Another window in gStatsWnd stays in place.
  if (gStatsWnd == &gStatisticsRecorder) gStatsWnd = nullptr;
  gStatisticsRecorder.text.clear();
  gStatisticsRecorder.caret = 0;
  gFrameRate.started = false;
}

std::string StatisticsText(double now) {
  // The first call only sets the baseline. Later, 30 more frames over 0.5 seconds give 60.0; when
  // now has not advanced, the old rate stays and nothing is divided by zero.
  if (!gFrameRate.started) {
    gFrameRate.started = true;
  } else if (now > gFrameRate.time) {
    gFrameRate.framesPerSecond =
        static_cast<double>(gStatisticsRecorder.frames - gFrameRate.frames) /
        (now - gFrameRate.time);
  }
  gFrameRate.time = now;
  gFrameRate.frames = gStatisticsRecorder.frames;

  // Each frame's lines begin with their own line feed.
  std::string text = WithoutCarriageReturns(gStatisticsRecorder.text);
  if (!text.empty() && text[0] == '\n') text.erase(0, 1);
  text += '\n';
  text += CounterSummary();
  char rate[64];
  std::snprintf(rate, sizeof rate, "\n\nFrames drawn per second: %.1f\n",
                gFrameRate.framesPerSecond);
  return text + rate;
}
