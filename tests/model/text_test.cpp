/*
 * Tests the text helpers: blank trimming, reading a number at the start of a string, and hex,
 * two-digit and leading-digit formatting.
 */
#include <gtest/gtest.h>

#include "ntb/model/text.h"

namespace ntb {
namespace {

TEST(Text, TrimBlanksRemovesSpacesOnly) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  // Only the space character is trimmed, so tabs stay.
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
}

TEST(Text, LeadingNumber) {
  EXPECT_DOUBLE_EQ(LeadingNumber("  2009-->"), 2009);
  EXPECT_DOUBLE_EQ(LeadingNumber("\n-12\r"), -12);
  // Parsing stops at the 'e', so the exponent is not read and the result is 1.5.
  EXPECT_DOUBLE_EQ(LeadingNumber("1.5e3"), 1.5);
  EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber(""), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber("+7x"), 7);
  // FindLeadingNumber tells "no number" apart from 0.
  EXPECT_EQ(FindLeadingNumber("abc"), std::nullopt);
  // A sign and a point with no digit count as no number at all.
  EXPECT_EQ(FindLeadingNumber("-."), std::nullopt);
  // Parsing stops at 'x', so the result is the 0 before it, not a hex value.
  EXPECT_EQ(FindLeadingNumber(" 0x"), 0.0);
  EXPECT_EQ(FindLeadingNumber(".5"), 0.5);
}

TEST(Text, NumberFormats) {
  EXPECT_EQ(Hex(10), "A");
  EXPECT_EQ(Hex(0), "0");
  // Hex prints uppercase with no leading zeros.
  EXPECT_EQ(Hex(0xC0000000u), "C0000000");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(15), "15");
  // Only the leading digit run is read: "05" gives 5, and a string with no leading digit gives 0.
  EXPECT_EQ(LeadingDigits("05RC"), 5);
  EXPECT_EQ(LeadingDigits("R"), 0);
}

}  // namespace
}  // namespace ntb
