/*
 * Tests RangeCodeTable, a 257-entry table of display texts indexed by range code, where codes with
 * no range hold empty strings. The texts are compared exactly, trailing blanks and degree signs
 * included.
 */
#include <gtest/gtest.h>

#include "ntb/config/range_codes.h"

namespace ntb {
namespace {

TEST(RangeCodeTable, HasTwoHundredFiftySevenEntriesWithGapsEmpty) {
  const auto& table = RangeCodeTable();
  ASSERT_EQ(table.size(), 257u);
  for (int code : {0x1D, 0x1F, 0x36, 0x4F, 0x52, 0x5F, 0x6D, 0x6F, 0x78, 0x7F, 0x84, 0xFF, 0x100})
    EXPECT_TRUE(table[code].empty()) << code;
  int defined = 0;
  for (const auto& text : table) defined += text.empty() ? 0 : 1;
  // Of the 257 entries, 78 hold text.
  EXPECT_EQ(defined, 78);
}

TEST(RangeCodeTable, TextsAreExactWithBlanksAndDegreeSigns) {
  const auto& table = RangeCodeTable();
  EXPECT_EQ(table[0x00], "00: -15mV ~ +15mV ");
  EXPECT_EQ(table[0x0F], "0F: Type K Thermocouple -270\u2103 ~ +1372\u2103  ");
  EXPECT_EQ(table[0x1A], "1A: 0mA ~ +20mA  ");
  EXPECT_EQ(table[0x21], "21: Pt100 (385)      0 ~ +100\u2103 ");
  EXPECT_EQ(table[0x60], "60: PreCon Type III 10K @25\u2103 -30\u2109 ~ +240\u2109 ");
  EXPECT_EQ(table[0x83], "83: Nickel 100 -60\u2103 ~ +180\u2103 ");
}

}  // namespace
}  // namespace ntb
