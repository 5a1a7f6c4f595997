/*
 * Spaces frame starts by refresh intervals: Wait looks ahead to the next slot, FrameStarted
 * advances it.
 */
#include "core/core.h"

namespace {

constexpr double kUnknownRefreshRate = 60;

}  // namespace

FramePacer::FramePacer(double refreshRate)
    : interval(1 / (refreshRate > 0 ? refreshRate : kUnknownRefreshRate)) {}

double FramePacer::Wait(double now) const {
  if (!started) return 0;
  const double due = slot + interval;
  return now < due ? due - now : 0;
}

void FramePacer::FrameStarted(double now) {
  // At 60 Hz after slot 0, a start at 0.020 takes slot 0.0167; one at 0.040 restarts there.
  const bool onTime = started && now - (slot + interval) < interval;
  slot = onTime ? slot + interval : now;
  started = true;
}
