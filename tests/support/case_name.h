// Names for the cases of parameterised tests. ctest and --gtest_filter list a
// case by the name its generator gives, so a name says the case in words:
// lower-case words joined by underscores, with model names, codes and field
// names kept as written ("43105RC_code_1A", "slotCount_3_is_not_a_device").
// A failure line names the case too ("GetParam() = ..."): every parameter
// type has a PrintTo that prints CaseWords of the same name.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace ntb::test {

// The words of `text` as a test name: letters and digits are kept, every
// other run of characters becomes one underscore, none at either end; a minus
// sign that starts a number reads "minus" ("-10 V" gives "minus_10_V").
inline std::string CaseName(std::string_view text) {
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::string name;
  bool gap = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i + 1 < text.size() && digit(text[i + 1]) && (i == 0 || !alnum(text[i - 1]))) {
      if (!name.empty()) name += '_';
      name += "minus";
      gap = true;
    } else if (alnum(c)) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? std::string("empty") : name;
}

// A case as a failure line names it: the words of its test name, spaced
// ("dcf_of_a_device_whose_node_id_switches_give_0" reads "dcf of a device
// whose node id switches give 0").
inline std::string CaseWords(std::string_view text) {
  std::string words = CaseName(text);
  std::ranges::replace(words, '_', ' ');
  return words;
}

// The body of a PrintTo for a parameter with a `name`:
//   void PrintTo(const RefusalCase& c, std::ostream* os) { test::PrintCase(c, os); }
template <class Case>
void PrintCase(const Case& c, std::ostream* os) {
  *os << CaseWords(c.name);
}

// A name generator for INSTANTIATE_TEST_SUITE_P whose parameter has a `name`.
struct ByName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.param.name);
  }
};

}  // namespace ntb::test
