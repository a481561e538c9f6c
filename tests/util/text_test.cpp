/*
 * Pins down the edge cases of the text helpers: which characters trimming removes, how a leading
 * number is read or reported missing, hex and two-digit formatting, and how MessageExcerpt escapes
 * control and high bytes and cuts with "...".
 */
#include <gtest/gtest.h>

#include "ntb/util/text.h"

namespace ntb {
namespace {

TEST(Text, TrimBlanksRemovesSpacesOnly) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  // Tabs are not blanks here; only spaces are removed.
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
}

TEST(Text, LeadingNumber) {
  EXPECT_DOUBLE_EQ(LeadingNumber("  2009-->"), 2009);
  EXPECT_DOUBLE_EQ(LeadingNumber("\n-12\r"), -12);
  // The exponent is not read, so only 1.5 counts.
  EXPECT_DOUBLE_EQ(LeadingNumber("1.5e3"), 1.5);
  EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber(""), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber("+7x"), 7);
  // FindLeadingNumber tells "no number" apart from 0.
  EXPECT_EQ(FindLeadingNumber("abc"), std::nullopt);
  EXPECT_EQ(FindLeadingNumber("-."), std::nullopt);
  // A real 0 before "x" is found, unlike "abc", which gives nullopt.
  EXPECT_EQ(FindLeadingNumber(" 0x"), 0.0);
  EXPECT_EQ(FindLeadingNumber(".5"), 0.5);
}

TEST(Text, NumberFormats) {
  EXPECT_EQ(Hex(10), "A");
  EXPECT_EQ(Hex(0), "0");
  EXPECT_EQ(Hex(0xC0000000u), "C0000000");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(15), "15");
  EXPECT_EQ(LeadingDigits("05RC"), 5);
  EXPECT_EQ(LeadingDigits("R"), 0);
}

// With a limit of 10, "0123456789A" is 11 characters, so it keeps 7 and adds "..." to make 10. The
// \x01 case would need "01234\x01ZZ", which is 11 characters, and a cut at 7 would split the
// escape, so it stops at "01234".
TEST(Text, MessageExcerptEscapesAndCuts) {
  struct Case {
    std::string_view text;
    std::size_t maxLength;
    std::string_view excerpt;
  };
  const Case cases[] = {
      {"baudRate", 60, "baudRate"},
      {std::string_view("a\tb\nc\rd\0e", 9), 60, "a\\tb\\nc\\rd\\x00e"},
      {"\xFF\xFE{\x1B[2J", 60, "\\xFF\\xFE{\\x1B[2J"},
      {"0123456789", 10, "0123456789"},
      {"0123456789A", 10, "0123456..."},
      {"01234\x01ZZ", 10, "01234..."},  // never half an escape
      {"", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageExcerpt(c.text, c.maxLength), c.excerpt) << c.text;
  // Without a limit argument, a long text comes back as 60 characters.
  EXPECT_EQ(MessageExcerpt(std::string(100000, 'A')).size(), 60u);
}

}  // namespace
}  // namespace ntb
