/*
 * Tests ImageRegion: how Create sizes its word and byte buffers, how SplitWords and PackWord
 * convert between words and bytes low byte first, and how the big-endian 16- and 32-bit accessors
 * lay out parameter bytes.
 */
#include <gtest/gtest.h>

#include "ntb/model/image_region.h"

namespace ntb {
namespace {

TEST(ImageRegion, SizesIncludeTheExtraWord) {
  // 28 bytes make 7 words, and Create adds one more of each: 8 words and 29 bytes. wordCount()
  // still reports 7.
  const ImageRegion header = ImageRegion::Create(0, 40, 28);
  EXPECT_EQ(header.words.size(), 8u);
  EXPECT_EQ(header.bytes.size(), 29u);
  EXPECT_EQ(header.wordCount(), 7u);
}

TEST(ImageRegion, SplitAndPackAreLittleEndian) {
  ImageRegion r = ImageRegion::Create(3, 0, 16);
  r.words[0] = 4294967295u;
  r.words[1] = 0x01020304;
  r.words[4] = 0xAABBCCDD;  // the extra word is never split
  r.SplitWords();
  EXPECT_EQ(r.bytes[0], 255);
  EXPECT_EQ(r.bytes[3], 255);
  // 0x01020304 is split low byte first, so bytes 4 to 7 read 04 03 02 01.
  EXPECT_EQ(r.bytes[4], 0x04);
  EXPECT_EQ(r.bytes[7], 0x01);
  EXPECT_EQ(r.bytes[16], 0);
  r.bytes[8] = 0x78;
  r.bytes[11] = 0x12;
  r.PackWord(2);
  // PackWord(2) reads bytes 8 to 11 low byte first: 0x78 is lowest, 0x12 highest, and the
  // untouched middle bytes are 0.
  EXPECT_EQ(r.words[2], 0x12000078u);
}

TEST(ImageRegion, BigEndianParameters) {
  ImageRegion r = ImageRegion::Create(5, 0, 128);
  r.WriteBigEndian32(4, 100);
  EXPECT_EQ(r.bytes[4], 0);
  EXPECT_EQ(r.bytes[7], 0x64);
  EXPECT_EQ(r.ReadBigEndian32(4), 100u);
  // 330 is 0x014A, so the high byte 0x01 is stored first.
  r.WriteBigEndian16(0, 330);
  EXPECT_EQ(r.bytes[0], 0x01);
  EXPECT_EQ(r.bytes[1], 0x4A);
}

}  // namespace
}  // namespace ntb
