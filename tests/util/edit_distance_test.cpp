/*
 * Tests EditDistance on empty strings, a transposition and a classic word pair, and checks that
 * LetterCase::Ignored makes case differences free.
 */
#include <gtest/gtest.h>

#include "ntb/util/edit_distance.h"

namespace ntb {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
  EXPECT_EQ(EditDistance("abc", ""), 3u);
  EXPECT_EQ(EditDistance("download", "downlaod"), 2u);
  EXPECT_EQ(EditDistance("probe", "prob"), 1u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

TEST(EditDistance, LetterCaseCountsUnlessIgnored) {
  EXPECT_EQ(EditDistance("4012h8", "4012H8"), 1u);
  EXPECT_EQ(EditDistance("4012h8", "4012H8", LetterCase::Ignored), 0u);
  // The swapped 1 and 0 cost two substitutions, and rc against RC costs nothing when case is
  // ignored.
  EXPECT_EQ(EditDistance("43105rc", "43015RC", LetterCase::Ignored), 2u);
}

}  // namespace
}  // namespace ntb
