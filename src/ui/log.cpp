/*
 * Keeps at most one log file open and appends formatted messages to it, flushing each so it
 * outlasts a crash; without a file, messages are dropped.
 */
#include <cstdarg>

#include "ui/ui.h"

FILE* gLogFile = nullptr;

bool OpenLogFile(const char* path) {
  CloseLogFile();
  gLogFile = std::fopen(path, "w");
  return gLogFile != nullptr;
}

void CloseLogFile() {
  if (gLogFile) std::fclose(gLogFile);
  gLogFile = nullptr;
}

int LogMessage(const char* format, ...) {
  if (!format) return 0;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (!gLogFile) return 0;
  std::fputs(buffer, gLogFile);
  return std::fflush(gLogFile);
}
