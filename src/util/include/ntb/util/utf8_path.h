#pragma once
// Paths from text: every text of the configurator (a command-line argument,
// a name in a plan) is UTF-8, on every system. A path made from a plain
// std::string is read in the C library's code page on Windows (a UTF-8 name
// such as "Ω-Линия.json" would name another file there); one made from
// UTF-8 text is the same file on every system. A path's string() is UTF-8
// on every system already.

#include <filesystem>
#include <string>
#include <string_view>

namespace ntb {

inline std::filesystem::path Utf8Path(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace ntb
