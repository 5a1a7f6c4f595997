#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

namespace {

HeadlessPlatform gDefaultPlatform;
Platform* gPlatform = &gDefaultPlatform;

int DefaultAnswer(unsigned style) {
  switch (style & 0xF) {
    case kBoxOkCancel:
      return kIdOk;
    case kBoxYesNo:
      return kIdYes;
    case kBoxRetryCancel:
      return kIdCancel;  // retrying forever would never end without a user
    default:
      return kIdOk;
  }
}

}  // namespace

Platform& ThePlatform() {
  return *gPlatform;
}

void SetPlatform(Platform* platform) {
  gPlatform = platform ? platform : &gDefaultPlatform;
}

int HeadlessPlatform::MessageBox(const std::string& text, const std::string& title,
                                 unsigned style) {
  boxes.push_back(Box{text, title, style});
  if (echoBoxesToStderr) std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
  if (boxAnswers.empty()) return DefaultAnswer(style);
  int answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

std::string HeadlessPlatform::ChooseFile(const std::string& initialDirectory,
                                         const std::string& initialFileName,
                                         const std::string& title,
                                         const std::string& filterDescription,
                                         const std::string& filterPattern) {
  fileRequests.push_back(
      FileRequest{initialDirectory, initialFileName, title, filterDescription, filterPattern});
  if (fileAnswers.empty()) return std::string();
  std::string answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

short HeadlessPlatform::GetAsyncKeyState(int virtualKey) {
  bool down = std::find(keysDown.begin(), keysDown.end(), virtualKey) != keysDown.end();
  return down ? static_cast<short>(0x8001) : 0;
}
