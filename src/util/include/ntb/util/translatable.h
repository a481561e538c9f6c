#pragma once
// Marks a constant text of the core that the windows show in the user's
// language. It stays the text itself (the core and ntbctl speak English);
// the catalogue tools gather every marked text under its context ("ntb"),
// and the windows look the text up there when they show it.
//   inline constexpr std::string_view kConnectingStatus = NTB_TRANSLATABLE("ntb", "Connecting");
// A number that the core puts into a text at run time is written "%1" in the
// marked pattern ("Writing block %1"); the windows find the pattern again by
// that number.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#define NTB_TRANSLATABLE(context, text) text

namespace ntb {

// `pattern` with "%1", "%2", ... replaced by `pieces` in their order ("Writing
// block %1", {"3"} -> "Writing block 3"); a piece is never searched for marks.
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> pieces);

// `pattern` with its "%1" replaced by `number`.
inline std::string WithNumber(std::string_view pattern, std::int64_t number) {
  return Filled(pattern, {std::to_string(number)});
}

// A text put together at run time: a marked pattern and its pieces, each a
// value (a port's name, a number) or itself a marked text. The windows show it
// in the user's language piece by piece.
struct ComposedText {
  std::string_view pattern;
  std::vector<std::string> pieces;

  friend bool operator==(const ComposedText&, const ComposedText&) = default;
};

// The text in English: its pattern with the pieces filled in.
std::string Filled(const ComposedText& text);

}  // namespace ntb
