/*
 * Keeps a list of counters that add themselves on construction, and prints or clears them
 * together. The list holds plain pointers and nothing here removes one, so a counter must live as
 * long as the list is used.
 */
#include <cstdio>

#include "core/core.h"

std::vector<StatCounter*>& StatCounters() {
  // Constructed on first use, so it exists before the first counter registers.
  static std::vector<StatCounter*> counters;
  return counters;
}

StatCounter::StatCounter(const char* counterName) : name(counterName), value(0) {
  StatCounters().push_back(this);
}

// Definition order is registration order.
StatCounter gVisibleVerts("gVisibleVerts");
StatCounter gVisibleTris("gVisibleTris");
StatCounter gRawRGBTexMem("gRawRGBTexMem");
StatCounter gRawRGBATexMem("gRawRGBATexMem");
StatCounter gNeighbourTriTex("gNeighbourTriTex");
StatCounter gTex256("gTex256");
StatCounter gTexOther("gTexOther");
StatCounter gVisibleDisplayLists("gVisibleDisplayLists");
StatCounter gTotalTris("gTotalTris");

std::string CounterSummary() {
  std::string summary;
  for (const StatCounter* counter : StatCounters()) {
    char line[256];
    // A line longer than 255 characters is cut instead of overrunning the buffer.
    std::snprintf(line, sizeof line, "\n%s: %d", counter->name, counter->value);
    summary += line;
  }
  return summary;
}

void ResetCounters() {
  for (StatCounter* counter : StatCounters()) counter->value = 0;
}
