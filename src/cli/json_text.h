#pragma once
// The one way ntbctl turns JSON into text for standard output and its logs.
// A text the user gave (a path, a port name) need not be UTF-8; nlohmann's
// plain dump throws on such a byte and the command would end without its JSON
// object. Here every byte that is not UTF-8 becomes U+FFFD, so a result or
// failure object is always printed.

#include <string>

#include <nlohmann/json.hpp>

namespace ntb::cli {

inline std::string JsonText(const nlohmann::ordered_json& j, int indent = 2) {
  return j.dump(indent, ' ', /*ensure_ascii=*/false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace ntb::cli
