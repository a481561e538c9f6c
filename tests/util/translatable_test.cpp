/*
 * Checks that Filled replaces each %N mark with the Nth piece in any order, and that WithNumber
 * does the same with one number. Marks that have no piece, and marks that arrive inside a piece,
 * stay as written.
 */
#include "ntb/util/translatable.h"

#include <gtest/gtest.h>

#include <string>

namespace ntb {
namespace {

TEST(FilledText, puts_each_piece_in_place_of_its_mark_in_any_order) {
  EXPECT_EQ(Filled("Writing block %1", {"3"}), "Writing block 3");
  EXPECT_EQ(Filled("no answer from %1 within %2 ms", {"/dev/ttyUSB0", "300"}), "no answer from /dev/ttyUSB0 within 300 ms");
  EXPECT_EQ(Filled("%2 before %1", {"one", "two"}), "two before one");
  EXPECT_EQ(WithNumber("Slot %1: default settings", 4), "Slot 4: default settings");
}

TEST(FilledText, leaves_a_mark_in_a_piece_and_marks_without_a_piece_as_they_are) {
  // The inserted "%2" is not filled again: substitution makes one pass over the pattern only.
  EXPECT_EQ(Filled("port %1 at %2", {"%2", "9600"}), "port %2 at 9600");
  EXPECT_EQ(Filled("%1 of %3, 100%", {"5"}), "5 of %3, 100%");
  EXPECT_EQ(Filled("Probing modules", {}), "Probing modules");
}

}  // namespace
}  // namespace ntb
