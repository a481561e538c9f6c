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
#include <string>
#include <string_view>

#define NTB_TRANSLATABLE(context, text) text

namespace ntb {

// `pattern` with its "%1" replaced by `number` ("Writing block %1", 3 -> "Writing block 3").
inline std::string WithNumber(std::string_view pattern, std::int64_t number) {
  std::string text(pattern);
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

}  // namespace ntb
