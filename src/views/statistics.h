// The statistics window's text: the frame's statistics lines, the counters and the frame rate.
// Headless: the window that shows it is the platform's.
#pragma once

#include <string>

#include "ui/ui.h"

// The text window the per-frame statistics lines are written to while the statistics window is
// open: ClearStatsWindow starts each frame, so it also counts the frames.
class StatisticsRecorder : public RecordingTextWindow {
 public:
  long long frames = 0;
  void SetText(const std::string& newText) override;
};
extern StatisticsRecorder gStatisticsRecorder;

// Makes gStatsWnd the recorder, so the frames write their statistics lines.
void StatisticsOpened();
// Stops the recording: the statistics lines cost only the null test again.
void StatisticsClosed();

// The last frame's statistics lines, the counters and the frames per second measured since the
// previous call (now in seconds, as TimeNow gives it).
std::string StatisticsText(double now);
