/*
 * Reads, checks, writes and converts device configurations held as JSON text. Input enters through
 * ReadConfigurationText or ReadConfigurationFileText, which stop at a size limit.
 * ParseConfiguration then refuses oversized or too deeply nested text before ParseStrictJson
 * builds a document that refuses duplicate keys. FromJson checks each field into a Configuration.
 * FromJson ends by calling BuildOfflineModel, which sets up the slot records and runs every slot's
 * entries through CheckedEntries, so a bad file is refused whole. ConfigurationToJsonText writes a
 * Configuration back out, and ConfigurationFromModel turns a DeviceModel back into a
 * Configuration.
 */
#include "ntb/config/configuration.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <vector>
#include <optional>
#include <set>
#include <functional>

#include <nlohmann/json.hpp>

#include "ntb/config/channel_panel.h"
#include "ntb/config/offline_setup.h"
#include "ntb/config/setting_values.h"
#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"
#include "ntb/util/replace_file.h"
#include "ntb/util/text.h"

namespace ntb {
namespace {

using nlohmann::json;
using Error = std::unexpected<std::string>;

// Every top-level key FromJson accepts; any other key is refused. The error text in FromJson
// repeats this list by hand, so a new field must be added in both places.
constexpr std::array<std::string_view, 10> kFields = {
    "slotCount", "nodeId", "baudRate", "modules", "channelSettings",
    "description", "createdBy", "errorControl", "timeStamp", "lock"};

// Prefix for slot messages: slot 2 gives "channelSettings slot 2".
std::string SlotText(int slot) { return "channelSettings slot " + std::to_string(slot); }

// A value from the file as a message shows it: JSON text, non-ASCII escaped,
// cut to a short excerpt (a hostile file can hold a megabyte in one value).
std::string ValueText(const json& value) {
  // An indent of -1 gives compact one-line JSON, ensure_ascii escapes non-ASCII characters, and
  // the replace handler substitutes invalid UTF-8 instead of throwing while dumping.
  return MessageExcerpt(value.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace));
}

// Counter modes that the 4044/4045 pairing rule in CheckedEntries treats as using both channels of
// a pair; the mode is the low nibble of an entry.
bool IsTwoInputMode(int v) { return v == 0 || v == 1 || v == 4; }

// Checks one slot's entries against the module's lists and rules; on success
// returns the full setting entries (0..16) to store.
std::expected<std::array<std::uint8_t, 17>, std::string> CheckedEntries(const SlotRecord& rec, int slot,
                                                                        const std::vector<int>& entries) {
  // A null result covers both an empty slot and a module without a setting list; the message picks
  // between them by whether modelName is empty.
  const ModelOptions* options = FindModelOptions(rec.family, rec.modelName);
  if (options == nullptr)
    return Error(SlotText(slot) + ": " + (rec.modelName.empty() ? std::string("the slot is empty")
                                                                 : rec.modelName + " has no channel settings"));
  // A Directions list holds one bit map per 8 channels: lastChannel 15 gives 16 channels and (16 +
  // 7) / 8 = 2 entries. Other kinds hold one entry per channel.
  const std::size_t channels = options->lastChannel + 1u;
  const bool directions = options->kind == ListKind::Directions;
  const std::size_t maxEntries = directions ? (channels + 7) / 8 : channels;
  if (entries.size() > maxEntries)
    return Error(SlotText(slot) + ": " + rec.modelName + " takes at most " + std::to_string(maxEntries) +
                 (directions ? " direction bit maps" : " entries") + ", got " + std::to_string(entries.size()));

  // Each entry must be one of the module's offered values; the first one that is not stops the
  // check, and the error names its index.
  const std::vector<int> offered = OfferedValues(*options);
  for (std::size_t ch = 0; ch < entries.size(); ++ch) {
    if (std::ranges::find(offered, entries[ch]) != offered.end()) continue;
    const std::string allowed = AllowedValuesText(*options);
    return Error(SlotText(slot) + (directions ? " entry " : " channel ") + std::to_string(ch) + ": " +
                 std::to_string(entries[ch]) + " is not offered by " + rec.modelName + "; allowed: " + allowed);
  }

  // Starts from the record's current entries, so channels past the end of the given list keep
  // their values.
  std::array<std::uint8_t, 17> result = rec.channelSetting;
  // Scope 1 means one setting for all channels. An empty list skips this branch and keeps the
  // stored values. adjacent_find with not_equal_to finds the first differing neighbours, so [3, 3,
  // 3] passes and [3, 4] fails. The single value then fills channels 0 to lastChannel.
  if (rec.settingScope == 1 && !entries.empty()) {
    if (std::ranges::adjacent_find(entries, std::not_equal_to<>()) != entries.end())
      return Error(SlotText(slot) + ": one setting applies to all channels of " + rec.modelName +
                   "; give one value or equal values");
    for (std::size_t ch = 0; ch < channels; ++ch) result[ch] = static_cast<std::uint8_t>(entries[0]);
    return result;
  }
  for (std::size_t ch = 0; ch < entries.size(); ++ch) result[ch] = static_cast<std::uint8_t>(entries[ch]);

  // For the 4044 and 4045, channels pair as (0,1), (2,3) and so on. Two differing modes are
  // refused when either is 0, 1 or 4: 0x01 with 0x02 fails, while 0x02 with 0x03 passes. With an
  // odd channel count, the last channel has no partner and is not checked.
  if (rec.modelName == "4044" || rec.modelName == "4045") {
    for (std::size_t ch = 0; ch + 1 < channels; ch += 2) {
      const int a = result[ch] & 0x0F;
      const int b = result[ch + 1] & 0x0F;
      if (a != b && (IsTwoInputMode(a) || IsTwoInputMode(b)))
        return Error(SlotText(slot) + " channels " + std::to_string(ch) + " and " + std::to_string(ch + 1) +
                     ": a counter pair in a two-input mode (0, 1, 4) must have both channels in the same "
                     "mode; got " + std::to_string(a) + " and " + std::to_string(b));
    }
  }
  return result;
}

// A setting entry written as text of two hexadecimal digits ("1A", "0d").
std::optional<int> HexCodeEntry(const json& value) {
  // Only a string of exactly two hex digits qualifies: "1A" gives 26. "A" and "0x1A" give nullopt,
  // and the caller's integer check then refuses them. stoi cannot fail here because both
  // characters are already known to be hex digits.
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() != 2 || !std::ranges::all_of(text, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return std::stoi(text, nullptr, 16);
}

// The key must be present, because at() throws otherwise; FromJson checks the required keys before
// calling this. Both bounds are inclusive.
std::expected<int, std::string> IntegerField(const json& doc, std::string_view key, int low, int high) {
  const json& value = doc.at(std::string(key));
  if (!value.is_number_integer())
    return Error(std::string(key) + ": must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
  // A non-negative number arrives unsigned: it is checked against both bounds too.
  const auto n = value.get<long long>();
  // The parser stores non-negative integers as unsigned, so they are compared as unsigned to avoid
  // wrapping a value above the long long range. std::max(low, 0) stops a negative lower bound from
  // turning into a huge unsigned number. For example, nodeId 200 arrives unsigned, exceeds 127 and
  // is refused.
  const bool outOfRange =
      value.is_number_unsigned()
          ? (value.get<unsigned long long>() > static_cast<unsigned long long>(high) ||
             value.get<unsigned long long>() < static_cast<unsigned long long>(std::max(low, 0)))
          : (n < low || n > high);
  if (outOfRange)
    return Error(std::string(key) + ": " + ValueText(value) + " is out of range; allowed " + std::to_string(low) +
                 " to " + std::to_string(high));
  // Only reached within [low, high], so the cast cannot lose the value.
  return static_cast<int>(n);
}

// An absent key yields empty text, not an error; a present one must be a string within
// kMaxHeaderTextLength and printable ASCII.
std::expected<std::string, std::string> HeaderText(const json& doc, std::string_view key) {
  if (!doc.contains(key)) return std::string();
  const json& value = doc.at(std::string(key));
  if (!value.is_string()) return Error(std::string(key) + ": must be a text");
  const auto text = value.get<std::string>();
  if (text.size() > kMaxHeaderTextLength)
    return Error(std::string(key) + ": " + std::to_string(text.size()) + " characters; at most " +
                 std::to_string(kMaxHeaderTextLength) + " are allowed (it becomes one line of the EDS file)");
  if (auto bad = FindNonPrintableAscii(text))
    return Error(std::string(key) + ": " + *bad + "; only printable ASCII characters are allowed");
  return text;
}

// The caller checks that the key is present; at() would throw otherwise.
std::expected<bool, std::string> BoolField(const json& doc, std::string_view key) {
  const json& value = doc.at(std::string(key));
  if (!value.is_boolean()) return Error(std::string(key) + ": must be true or false");
  return value.get<bool>();
}

// Checks run in a fixed order and the first failure is returned: unknown keys, then missing
// required keys, then each field in turn, and finally the module check. A file with several faults
// reports only the earliest.
std::expected<Configuration, std::string> FromJson(const json& doc) {
  if (!doc.is_object()) return Error("the configuration must be a JSON object");
  for (const auto& [key, value] : doc.items()) {
    if (std::ranges::find(kFields, key) == kFields.end())
      return Error("unknown field " + ValueText(json(key)) + "; known fields: slotCount, nodeId, baudRate, modules, "
                   "channelSettings, description, createdBy, errorControl, timeStamp, lock");
  }
  // The other six fields are optional and keep the Configuration defaults when absent.
  for (std::string_view required : {"slotCount", "nodeId", "baudRate", "modules"}) {
    if (!doc.contains(required)) return Error(std::string(required) + ": missing");
  }

  Configuration config;
  const auto slotCount = IntegerField(doc, "slotCount", 1, 4);
  if (!slotCount) return Error(slotCount.error());
  // 3 is inside the range of 1 to 4 but is refused on its own, so only 1, 2 and 4 pass.
  if (*slotCount == 3) return Error("slotCount: 3 is not a device; allowed 1, 2 or 4");
  config.slotCount = static_cast<std::uint8_t>(*slotCount);

  const auto nodeId = IntegerField(doc, "nodeId", 0, 127);
  if (!nodeId) return Error(nodeId.error());
  config.nodeId = static_cast<std::uint8_t>(*nodeId);

  const json& baud = doc.at("baudRate");
  // The value must equal an entry of kBaudRatesKbps, and its position there becomes baudCode. A
  // non-integer value is looked up as -1, which matches no rate.
  const auto rate = std::ranges::find(kBaudRatesKbps, baud.is_number_integer() ? baud.get<long long>() : -1);
  if (rate == kBaudRatesKbps.end())
    return Error("baudRate: " + ValueText(baud) + " is not a CAN bit rate; allowed (kbit/s) 10, 20, 50, 125, 250, "
                 "500, 800, 1000");
  config.baudCode = static_cast<std::uint8_t>(rate - kBaudRatesKbps.begin());

  const json& modules = doc.at("modules");
  // The list length must equal slotCount, so a module's list index is its slot index.
  if (!modules.is_array() || modules.size() != config.slotCount)
    return Error("modules: must be a list with one entry per slot (" + std::to_string(config.slotCount) +
                 "), each a model name, \"None\" or null");
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const json& m = modules[i];
    // Both null and "None" mark an empty slot.
    if (m.is_null() || (m.is_string() && m.get<std::string>() == "None")) {
      config.modules.emplace_back(std::nullopt);
      continue;
    }
    // A non-string entry, such as a number, skips the lookup and gets the error without a
    // suggestion. A known model is stored under the name OfflineModelNamed returns.
    const auto model = m.is_string() ? OfflineModelNamed(m.get<std::string>()) : std::nullopt;
    if (!model) {
      const auto closest = m.is_string() ? ClosestModelName(m.get<std::string>()) : std::nullopt;
      return Error("modules slot " + std::to_string(i) + ": " + ValueText(m) + " is not a known model; " +
                   (closest ? "did you mean \"" + std::string(*closest) + "\"? Otherwise " : std::string()) +
                   "use \"None\", null, or a model of the off-line module list "
                   "(e.g. \"4012H8\", \"4030\", \"43105RC\"; also \"4011H8\", \"4011H16\", \"4012C\", \"43111\", \"43131\")");
    }
    config.modules.emplace_back(std::string(*model));
  }

  if (doc.contains("channelSettings")) {
    const json& settings = doc.at("channelSettings");
    if (!settings.is_object())
      return Error("channelSettings: must be an object from slot index (\"0\" to \"3\") to a list of entries");
    for (const auto& [key, value] : settings.items()) {
      // A key must be one or two decimal digits and below slotCount: "1" and "01" give slot 1,
      // while "-1", " 1" and "100" are refused.
      const bool numeric = !key.empty() && key.size() <= 2 && std::ranges::all_of(key, [](char c) {
        return c >= '0' && c <= '9';
      });
      const int slot = numeric ? std::stoi(key) : -1;
      if (slot < 0 || slot >= config.slotCount)
        return Error("channelSettings: " + ValueText(json(key)) + " is not a slot; allowed \"0\" to \"" +
                     std::to_string(config.slotCount - 1) + "\"");
      if (!value.is_array()) return Error(SlotText(slot) + ": must be a list of whole numbers");
      std::vector<int> entries;
      // Entries may mix hex-digit strings and plain integers in one list.
      for (std::size_t ch = 0; ch < value.size(); ++ch) {
        // A range code may be written as the two hexadecimal digits the lists show ("1A").
        if (const auto code = HexCodeEntry(value[ch])) {
          entries.push_back(*code);
          continue;
        }
        // The integer type check comes first, so get<long long> only runs on integers; once the
        // range 0 to 255 holds, get<int> below cannot overflow.
        if (!value[ch].is_number_integer() || value[ch].get<long long>() < 0 || value[ch].get<long long>() > 255)
          return Error(SlotText(slot) + " entry " + std::to_string(ch) + ": " + ValueText(value[ch]) +
                       " is not a whole number from 0 to 255 or two hexadecimal digits in quotes (\"1A\")");
        entries.push_back(value[ch].get<int>());
      }
      config.channelSettings[slot] = std::move(entries);
    }
  }

  auto description = HeaderText(doc, "description");
  if (!description) return Error(description.error());
  config.description = std::move(*description);
  auto createdBy = HeaderText(doc, "createdBy");
  if (!createdBy) return Error(createdBy.error());
  config.createdBy = std::move(*createdBy);

  if (doc.contains("errorControl")) {
    const json& ec = doc.at("errorControl");
    // Comparing against a string literal fails for non-string values, so they fall through to the
    // error. An absent key keeps the default.
    if (ec == "guarding") config.errorControl = ErrorControl::NodeGuarding;
    else if (ec == "heartbeat") config.errorControl = ErrorControl::Heartbeat;
    else return Error("errorControl: " + ValueText(ec) + " is not allowed; use \"guarding\" or \"heartbeat\"");
  }
  if (doc.contains("timeStamp")) {
    const auto v = BoolField(doc, "timeStamp");
    if (!v) return Error(v.error());
    config.timeStamp = *v;
  }
  if (doc.contains("lock")) {
    const auto v = BoolField(doc, "lock");
    if (!v) return Error(v.error());
    config.lock = *v;
  }

  // Check the channel settings against the modules now, so that a bad file is
  // refused as a whole when it is loaded.
  if (auto built = BuildOfflineModel(config); !built) return Error(built.error());
  return config;
}

// Pretty-printed JSON with every array of numbers, booleans or nulls on one
// line, so that a slot's channel settings read as one row. Text inside
// strings is never touched.
std::string CompactScalarArrays(const std::string& text) {
  // Walks the dumped text one character at a time, copying it and tracking whether it is inside a
  // string. Each '[' outside a string whose text up to the next ']' has no '[', '{' or '"' has its
  // items trimmed and rejoined with ", ". For example "[\n    1,\n    2\n  ]" becomes "[1, 2]",
  // and an empty array stays "[]".
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out.push_back(c);
    if (inString) {
      if (c == '\\') {
        // The escaped character is copied as well, so an escaped quote does not end the string.
        if (i + 1 < text.size()) out.push_back(text[++i]);
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') inString = true;
    if (c != '[') continue;
    const std::size_t close = text.find(']', i);
    if (close == std::string::npos) continue;
    const std::string_view inside = std::string_view(text).substr(i + 1, close - i - 1);
    // Arrays holding strings, objects or nested arrays are left as dump wrote them.
    if (inside.find_first_of("[{\"") != std::string_view::npos) continue;
    std::string joined;
    // The loop runs to at == inside.size() so the last item, which has no comma after it, is
    // taken. Then at passes the end and the loop stops. Blank items left by whitespace are
    // dropped.
    for (std::size_t at = 0; at <= inside.size();) {
      const std::size_t end = std::min(inside.find(',', at), inside.size());
      std::string_view item = inside.substr(at, end - at);
      while (!item.empty() && (item.front() == ' ' || item.front() == '\n')) item.remove_prefix(1);
      while (!item.empty() && (item.back() == ' ' || item.back() == '\n')) item.remove_suffix(1);
      if (!item.empty()) joined += (joined.empty() ? "" : ", ") + std::string(item);
      at = end + 1;
    }
    out += joined;
    out.push_back(']');
    // Jumps to the ']' that was already written; the loop increment then moves past it.
    i = close;
  }
  return out;
}

// Guards on what a file may hold before anything walks it. A configuration is
// a few hundred bytes; its deepest value is an entry list inside
// channelSettings inside the top object.
constexpr std::size_t kMaxConfigurationBytes = 1u << 20;
// Three levels: the top object, the channelSettings object and one entry list.
constexpr int kMaxNesting = 3;

// "line L, column C" of the byte at `offset` (both from 1).
std::string PositionText(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const auto line = 1 + std::ranges::count(before, '\n');
  const auto lastBreak = before.rfind('\n');
  const std::size_t column = offset - (lastBreak == std::string_view::npos ? 0 : lastBreak + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Finds the first list or object opened deeper than kMaxNesting, skipping
// strings; its offset, or nothing. Runs before the parser so that no
// recursive step (destruction, dump, the checks) ever sees a deep value.
std::optional<std::size_t> FindTooDeepNesting(std::string_view text) {
  // The top object counts as depth 1, so {"channelSettings":{"0":[1]}} reaches 3 and passes, while
  // one more bracket fails. Unbalanced closers only lower the count; real syntax errors are left
  // to the parser.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// The parser's events into a document, with every parse failure (syntax,
// number overflow) kept as a value with its position instead of thrown.
class GuardedDomParser : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // With exceptions off, the parser reports failures through parse_error, and sax_parse returns
  // false instead of throwing.
  explicit GuardedDomParser(json& doc) : json_sax_dom_parser(doc, /*allow_exceptions_=*/false) {}
  // A field given twice is refused: which of the two was meant is not known.
  bool start_object(std::size_t elements) {
    // Each open object gets its own key set, so the same key may appear in sibling or nested
    // objects; only a repeat within one object fails. Returning false from key() stops the parse.
    keys_.emplace_back();
    return json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    keys_.pop_back();
    return json_sax_dom_parser::end_object();
  }
  bool key(std::string& name) {
    if (!keys_.empty() && !keys_.back().insert(name).second) {
      duplicateKey = name;
      return false;
    }
    return json_sax_dom_parser::key(name);
  }
  bool parse_error(std::size_t position, const std::string& /*lastToken*/, const nlohmann::detail::exception& e) {
    // Example: if the parser reports position 5, the failing byte is at offset 4.
    errorOffset = position == 0 ? 0 : position - 1;  // the parser counts the byte it stopped at
    reason = e.what();
    // Drop the library's "[json.exception.parse_error.101] parse error at line 1, column 3: " preamble.
    if (const auto close = reason.find("] "); reason.starts_with("[json.exception.") && close != std::string::npos)
      reason.erase(0, close + 2);
    // Also removes the remaining "parse error ...: " lead-in, which carries the library's own
    // position, because ParseStrictJson adds a position of its own.
    if (reason.starts_with("parse error")) {
      if (const auto colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    }
    return false;
  }
  // Read by ParseStrictJson after a failed parse to build its message.
  std::size_t errorOffset = 0;
  std::string reason;
  std::optional<std::string> duplicateKey;

 private:
  std::vector<std::set<std::string>> keys_;
};

std::string TooLargeText() {
  return "larger than " + std::to_string(kMaxConfigurationBytes) +
         " bytes (1 MiB); a configuration file is a few hundred bytes";
}

}  // namespace

std::expected<Configuration, std::string> ParseConfiguration(std::string_view jsonText) {
  // The size and nesting checks run on the raw text before anything is parsed; only then are the
  // fields checked.
  if (jsonText.size() > kMaxConfigurationBytes) return Error("the configuration is " + TooLargeText());
  if (const auto deep = FindTooDeepNesting(jsonText))
    return Error(PositionText(jsonText, *deep) + ": lists and objects nested deeper than " +
                 std::to_string(kMaxNesting) + " levels; a configuration needs no more");
  auto doc = ParseStrictJson(jsonText);
  if (!doc) return Error(doc.error());
  return FromJson(*doc);
}

std::expected<json, std::string> ParseStrictJson(std::string_view jsonText) {
  json doc;
  GuardedDomParser parser(doc);
  // The duplicate key is checked first: that failure stops the parse through key(), not
  // parse_error, so errorOffset and reason are not set for it.
  if (!json::sax_parse(jsonText, &parser)) {
    if (parser.duplicateKey)
      return Error("the field " + ValueText(json(*parser.duplicateKey)) +
                   " is given twice in one object; give each field once");
    return Error("not a valid JSON file: " + PositionText(jsonText, parser.errorOffset) + ": " +
                 MessageExcerpt(parser.reason, 200));
  }
  return doc;
}

std::expected<std::string, std::string> ReadConfigurationText(std::istream& in, std::string_view name) {
  // Read one byte past the limit, never the whole of a huge input.
  std::string text(kMaxConfigurationBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return Error("cannot read " + std::string(name) + ": read error");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxConfigurationBytes) return Error(std::string(name) + ": the file is " + TooLargeText());
  return text;
}

std::expected<std::string, std::string> ReadConfigurationFileText(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload does not throw. A path that does not exist falls through to the
  // ifstream, whose failure gives the "no such file" message. Other non-regular files get the hint
  // to use "-".
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return Error("cannot read " + path.string() + ": not a regular file" +
                 (std::filesystem::is_directory(status) ? std::string(" (a folder)")
                                                        : "; give \"-\" to read the configuration from standard input"));
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error("cannot read " + path.string() + ": no such file or not readable");
  return ReadConfigurationText(in, path.string());
}

// Read errors already name the source; parse errors get the name put in front here.
std::expected<Configuration, std::string> LoadConfigurationStream(std::istream& in, std::string_view name) {
  const auto text = ReadConfigurationText(in, name);
  if (!text) return Error(text.error());
  auto config = ParseConfiguration(*text);
  if (!config) return Error(std::string(name) + ": " + config.error());
  return config;
}

std::expected<Configuration, std::string> LoadConfigurationFile(const std::filesystem::path& path) {
  const auto text = ReadConfigurationFileText(path);
  if (!text) return Error(text.error());
  auto config = ParseConfiguration(*text);
  if (!config) return Error(path.string() + ": " + config.error());
  return config;
}

// ordered_json keeps insertion order, so fields come out in the order below. channelSettings,
// description and createdBy are always written, lock only when set. A baudCode outside the table
// writes null, which FromJson would refuse. Slot keys are decimal text and entries are plain
// numbers, matching what FromJson reads.
std::string ConfigurationToJsonText(const Configuration& config) {
  using json = nlohmann::ordered_json;
  json doc = json::object();
  doc["slotCount"] = config.slotCount;
  doc["nodeId"] = config.nodeId;
  doc["baudRate"] = config.baudCode < kBaudRatesKbps.size() ? json(kBaudRatesKbps[config.baudCode]) : json();
  json modules = json::array();
  for (const auto& m : config.modules) modules.push_back(m ? json(*m) : json());
  doc["modules"] = modules;
  json settings = json::object();
  for (const auto& [slot, entries] : config.channelSettings) settings[std::to_string(slot)] = entries;
  doc["channelSettings"] = settings;
  doc["description"] = config.description;
  doc["createdBy"] = config.createdBy;
  doc["errorControl"] = config.errorControl == ErrorControl::Heartbeat ? "heartbeat" : "guarding";
  doc["timeStamp"] = config.timeStamp;
  if (config.lock) doc["lock"] = *config.lock;
  return CompactScalarArrays(doc.dump(2)) + "\n";
}

std::expected<void, std::string> SaveConfigurationFile(const std::filesystem::path& path,
                                                       const Configuration& config) {
  if (auto written = ReplaceFile(path, ConfigurationToJsonText(config)); !written)
    return Error("cannot write " + path.string() + ": " + written.error());
  return {};
}

// Slots past the end of the module list are set up as "None". The scope is reset, then taken from
// the serial catalogue only for Serial-family records. CheckedEntries runs on the freshly set-up
// record, so channels without entries keep the set-up values. The first bad slot stops the build,
// and SaveOfflineSetting runs only after every slot passes.
std::expected<DeviceModel, std::string> BuildOfflineModel(const Configuration& config) {
  DeviceModel model;
  model.ResetSlots(config.slotCount);
  for (std::size_t i = 0; i < config.slotCount; ++i) {
    const auto& name = i < config.modules.size() ? config.modules[i] : std::nullopt;
    SetUpRecordFromModelName(model.slots[i], name ? *name : "None");
  }
  for (const auto& [slot, entries] : config.channelSettings) {
    // at() throws for a slot beyond the model; FromJson keeps slots below slotCount.
    SlotRecord& rec = model.slots.at(static_cast<std::size_t>(slot));
    // The scope of a module comes from its catalogue row; the records are not identified yet.
    rec.settingScope = 0;
    if (const auto* serial = FindSerialModule(rec.modelName); serial && rec.family == ModuleFamily::Serial)
      rec.settingScope = serial->scope;
    auto checked = CheckedEntries(rec, slot, entries);
    if (!checked) return Error(checked.error());
    rec.channelSetting = *checked;
  }
  SaveOfflineSetting(model, config.nodeId, config.baudCode);
  return model;
}

std::expected<void, std::string> ApplyChannelSettings(DeviceModel& model, std::uint8_t slot,
                                                      const std::vector<int>& entries) {
  // Works on an existing model and uses the record's settingScope as it stands, unlike
  // BuildOfflineModel. A failed check leaves the record unchanged. On success, DeriveChannelRanges
  // recomputes what depends on the new entries.
  if (slot >= model.SlotsInUse().size()) return Error(SlotText(slot) + ": the device has no such slot");
  SlotRecord& rec = model.slots[slot];
  auto checked = CheckedEntries(rec, slot, entries);
  if (!checked) return Error(checked.error());
  rec.channelSetting = *checked;
  DeriveChannelRanges(rec);
  return {};
}

// Fills only slotCount, nodeId, baudCode, modules and channelSettings; the remaining fields keep
// the Configuration defaults. Unrecognised slots become null modules with no entries.
Configuration ConfigurationFromModel(const DeviceModel& model) {
  Configuration config;
  config.slotCount = model.slotCount;
  config.nodeId = model.nodeId;
  config.baudCode = model.baudCode;
  for (std::uint8_t i = 0; i < model.SlotsInUse().size(); ++i) {
    const SlotRecord& rec = model.slots[i];
    if (!rec.recognised()) {
      config.modules.emplace_back(std::nullopt);
      continue;
    }
    // Save the name the off-line road accepts: the label for the 43118 variants.
    config.modules.emplace_back(rec.family == ModuleFamily::Serial ? rec.label : rec.modelName);
    // What "Set" would store from the panel that the record shows.
    const ChannelPanel panel = ShowChannelSettings(rec.family, rec.modelName, rec);
    if (panel.options == nullptr) continue;
    // Works on a copy, so the model passed in is not changed.
    SlotRecord stored = rec;
    StoreChannelSettings(stored, panel);
    const bool directions = panel.options->kind == ListKind::Directions;
    // A direction list always saves two entries, whatever lastChannel is; other kinds save one
    // entry per channel.
    const std::size_t count = directions ? 2 : panel.options->lastChannel + 1u;
    config.channelSettings[i] = std::vector<int>(stored.channelSetting.begin(),
                                                 stored.channelSetting.begin() + static_cast<long>(count));
  }
  return config;
}

}  // namespace ntb
