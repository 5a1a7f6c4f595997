/*
 * Checks a reader over a fixed run of bytes: each test builds its own reader, moves it or reads at
 * an offset, then looks at the result, the output variable and the position. An access has to fit
 * wholly within the bytes; otherwise it returns false. ViewAt works by absolute offset and leaves
 * the position where it was.
 */
#include <gtest/gtest.h>

#include "formats/formats.h"

namespace {

const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F, 'a', 'b', 0, 'c'};

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
  ByteReader r(kBytes, sizeof kBytes);
  uint32_t u = 0;
  float f = 0;
  std::string text;
  ASSERT_TRUE(r.ReadU32(u));
  EXPECT_EQ(u, 0x04030201u);
  ASSERT_TRUE(r.ReadF32(f));
  EXPECT_EQ(f, 1.0f);
  ASSERT_TRUE(r.ReadCString(text));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(r.Remaining(), 1u);
  EXPECT_FALSE(r.Failed());
}

TEST(ByteReader, ReadsPastTheEndFailAndLeaveOutputAlone) {
  ByteReader r(kBytes, sizeof kBytes);
  ASSERT_TRUE(r.Seek(10));
  uint32_t u = 77;
  uint16_t h = 77;
  EXPECT_FALSE(r.ReadU32(u));
  EXPECT_EQ(u, 77u);
  EXPECT_TRUE(r.Failed());
  // The failed four-byte read left the position at 10, and the failure flag does not block later
  // reads.
  EXPECT_TRUE(r.ReadU16(h));  // exactly the last two bytes
  EXPECT_FALSE(r.Skip(1));
  EXPECT_FALSE(r.Seek(sizeof kBytes + 1));
  EXPECT_TRUE(r.Seek(sizeof kBytes));
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, HugeOffsetsDoNotWrapAround) {
  ByteReader r(kBytes, sizeof kBytes);
  uint32_t u;
  // A check written as offset + 4 would wrap round to 2 here and pass. The next two lines pin the
  // exact edge: 9 + 4 is 13, one past the twelve bytes, and 8 + 4 is 12.
  EXPECT_FALSE(r.U32At(SIZE_MAX - 1, u));
  EXPECT_FALSE(r.U32At(sizeof kBytes - 3, u));
  EXPECT_TRUE(r.U32At(sizeof kBytes - 4, u));
  EXPECT_FALSE(r.Skip(SIZE_MAX));
  ByteReader sub;
  EXPECT_FALSE(r.Sub(SIZE_MAX, sub));
}

TEST(ByteReader, TextWithoutItsZeroFails) {
  ByteReader r(kBytes, sizeof kBytes);
  ASSERT_TRUE(r.Seek(11));
  std::string text = "kept";
  EXPECT_FALSE(r.ReadCString(text));
  EXPECT_EQ(text, "kept");
  ByteReader empty;
  EXPECT_FALSE(empty.ReadCString(text));
}

TEST(ByteReader, ViewsMustLieWithinTheBytes) {
  ByteReader r(kBytes, sizeof kBytes);
  const uint8_t* view = nullptr;
  EXPECT_TRUE(r.ViewAt(8, 4, view));
  EXPECT_EQ(view, kBytes + 8);
  EXPECT_TRUE(r.ViewAt(sizeof kBytes, 0, view));
  EXPECT_FALSE(r.ViewAt(9, 4, view));
  // Here 4 + SIZE_MAX would wrap to 3, within the bytes.
  EXPECT_FALSE(r.ViewAt(4, SIZE_MAX, view));
  EXPECT_FALSE(r.ViewAt(SIZE_MAX, 1, view));
  EXPECT_EQ(r.Position(), 0u);
}

TEST(ByteReader, SubReaderSeesOnlyItsRange) {
  ByteReader r(kBytes, sizeof kBytes);
  ByteReader sub;
  ASSERT_TRUE(r.Sub(4, sub));
  EXPECT_EQ(r.Position(), 4u);
  uint32_t u;
  EXPECT_TRUE(sub.ReadU32(u));
  EXPECT_FALSE(sub.ReadU8(*reinterpret_cast<uint8_t*>(&u)));
}

}  // namespace
