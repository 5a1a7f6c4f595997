// The whole frame of the demo level, pixel for pixel: RenderFrame (sky, objects, terrain with its
// baked tiles and shadows, on-screen display, help panel) on the headless platform (its font
// draws every glyph as a 10-pixel block) in an 800 x 600 window-less context, with the clock
// started afresh before the frame (sky drift at time 0, fps read-out of the first frame, help
// panel shown). The first frame (textures uploaded, display lists compiled) is compared byte for
// byte with tests/app/data/demo_frame.png, the third (drawn from what the first left behind, with
// more of the terrain baked) with demo_frame_third.png.
//
// When the pictures change on purpose (the terrain, a new demo level), write new references from
// the top of the tree with the one command (see README)
//   VV_WRITE_FRAME_REFERENCE=$PWD/tests/app/data ctest --test-dir build -R FrameReference
// and look at them before committing them.
#include <GL/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/core.h"
#include "demolevel.h"
#include "image/image.h"
#include "location/location.h"
#include "render/render.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
const char kReferenceFolder[] = VV_SOURCE_DIR "/tests/app/data";
// The first frame, and the third, which the terrain has baked more of and which draws the models
// from their display lists and the help panel from its own.
const char kFirstFrame[] = "demo_frame.png";
const char kThirdFrame[] = "demo_frame_third.png";
constexpr int kLaterFrames = 2;

std::string MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vv_frame_XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The back buffer as an image, row 0 at the top.
RgbaImage ReadFrame() {
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPopClientAttrib();
  RgbaImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.rgba.resize(rgba.size());
  const size_t row = static_cast<size_t>(kWidth) * 4;
  for (int y = 0; y < kHeight; ++y) {
    std::copy_n(rgba.data() + static_cast<size_t>(kHeight - 1 - y) * row, row,
                image.rgba.data() + static_cast<size_t>(y) * row);
  }
  return image;
}

RgbaImage ReadReference(const char* name) {
  std::ifstream in(std::string(kReferenceFolder) + "/" + name, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RgbaImage image;
  std::string error;
  if (!DecodePng(png, image, error)) image = RgbaImage();
  return image;
}

// The clock as at start-up: the next frame is the first one the program measures.
void RestartClock() {
  ResetClock();
  gStartTime = -1.0;
  gHudFrameTime = 0.1;
  gAvgFrameTime = 0.1;
}

class FrameReferenceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    folder_ = MakeTemporaryFolder();
    ASSERT_FALSE(folder_.empty());
    std::string error;
    ASSERT_TRUE(WriteDemoLevel(folder_, error)) << error;
    UseLevelFiles(folder_, kDemoLevelName);
    ASSERT_TRUE(CreateGLWindow("test", kWidth, kHeight, 16, false));
  }
  void TearDown() override {
    KillGLWindow();
    AppTest::TearDown();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Where a frame that differs from the reference is left for a look: the test's own working
  // folder, which is kept when the test fails.
  std::string Keep(const RgbaImage& frame, const char* name) {
    const std::string path =
        (std::filesystem::current_path() / ("frame_" + std::string(name) + ".png")).string();
    std::string error;
    WritePngFile(path, frame, error);
    return path;
  }

  // "" when frame equals reference, else how it differs.
  std::string Compare(const RgbaImage& frame, const RgbaImage& reference, const char* name) {
    if (reference.width != frame.width || reference.height != frame.height ||
        reference.rgba.size() != frame.rgba.size()) {
      return "reference missing or of another size";
    }
    int differing = 0, largest = 0;
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
      int pixel = 0;
      for (int c = 0; c < 4; ++c) {
        pixel = std::max(pixel, std::abs(frame.rgba[i + c] - reference.rgba[i + c]));
      }
      differing += pixel != 0;
      largest = std::max(largest, pixel);
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, by up to " + std::to_string(largest) +
           "; the frame is in " + Keep(frame, name);
  }

  std::string folder_;
};

TEST_F(FrameReferenceTest, FirstAndThirdFramesMatchTheReferencePictures) {
  RestartClock();
  ASSERT_TRUE(RenderFrame());
  const RgbaImage first = ReadFrame();
  EXPECT_EQ(gFrameStartTime, 0.0);
  // Every frame shows the same time and read-outs.
  for (int frame = 0; frame < kLaterFrames; ++frame) {
    RestartClock();
    ASSERT_TRUE(RenderFrame());
  }
  const RgbaImage third = ReadFrame();

  if (const char* folder = std::getenv("VV_WRITE_FRAME_REFERENCE")) {
    std::string error;
    for (auto [name, frame] : {std::pair{kFirstFrame, &first}, std::pair{kThirdFrame, &third}}) {
      const std::string path = std::string(folder) + "/" + name;
      ASSERT_TRUE(WritePngFile(path, *frame, error)) << path << ": " << error;
    }
    GTEST_SKIP() << "references written into " << folder;
  }
  EXPECT_EQ(Compare(first, ReadReference(kFirstFrame), "first_frame"), "");
  EXPECT_EQ(Compare(third, ReadReference(kThirdFrame), "third_frame"), "");
}

}  // namespace
