/*
 * Replaces %1 to %9 in a pattern with the pieces at those positions; both Filled overloads, for a
 * plain list or a ComposedText, share one template.
 */
#include "ntb/util/translatable.h"

namespace ntb {

namespace {

template <typename Pieces>
std::string FillPattern(std::string_view pattern, const Pieces& pieces) {
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    const auto number = static_cast<std::size_t>(next - '0');
    // Only one digit is read, so "%12" gives piece 1 then "2"; a marker past the piece count, such
    // as "%3" with two pieces, is copied as written.
    if (pattern[i] == '%' && next >= '1' && next <= '9' && number <= pieces.size()) {
      text += pieces.begin()[number - 1];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace

std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> pieces) {
  return FillPattern(pattern, pieces);
}

std::string Filled(const ComposedText& text) { return FillPattern(text.pattern, text.pieces); }

}  // namespace ntb
