/*
 * Simulates the serial console as a state machine driven by bytes. receive builds lines from
 * characters, with echo and backspace, and execute trims each line, counts it and hands it to the
 * handler of the current ConsoleMode. The handlers answer through reply, which adds the reply
 * text, with junk if asked, and then the prompt of whatever mode the handler left. The constructor
 * fills the register map from the switches and slots, lets overrides win, and formats or refreshes
 * the EEPROM through boot. The mode, selected block, edit address and slot carry over between
 * lines, and once silent_ is set all input is dropped.
 */
#include "ntbsim/device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace ntbsim {

namespace {

constexpr std::string_view kMainPrompt = "t4KCAN>";
constexpr std::string_view kEepromPrompt = "[EEPROM:]";
constexpr std::string_view kPassThroughPrompt = "[COM0:]";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kBadCommand = "Bad command";
constexpr std::string_view kUnknownCommand = "?";  // the reply to "." with dotUnknownAtMainPrompt
constexpr std::string_view kBadAddress = "Bad address";
constexpr std::string_view kBadBlock = "Bad block number";
constexpr std::string_view kBadSlot = "Bad slot number";
constexpr std::string_view kBadValue = "Value out of range";
constexpr std::string_view kUnknownDevice = "Unknown device";
// Characters no prompt, value, register reply or module name uses.
constexpr std::string_view kJunkCharacters = "~#%&^|`";

constexpr std::uint16_t kNodeIdRegister = 0x3A0;
constexpr std::uint16_t kBaudRegister = 0x3C0;
constexpr int kSlotCountAddress = 59;  // block 0: header byte with the number of slots
// The highest word-aligned byte address in a block: 256 - 4 = 252.
constexpr int kLastWordAddress = kBlockSize - 4;

// Strips spaces and tabs only. A line of blanks becomes empty, which execute treats as a bare
// Enter.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Splits on runs of spaces and tabs. Handlers only get trimmed, non-empty lines, so the result
// always has a first word.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    auto end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// Plain decimal digits, nothing else.
std::optional<long> Decimal(std::string_view text) {
  // At most nine digits keeps the value below 10^9, so it fits a long. A sign, a hex prefix or an
  // empty text is rejected.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A value typed at the edit prompt: optional sign and decimal digits.
enum class NumberParse { kNotANumber, kOutOfRange, kOk };
// A bare sign is not a number. Digits stop being added once the value passes 0xFFFFFFFF, so a long
// digit string cannot overflow and still ends out of range. The cast keeps the bits, so "-1" and
// "4294967295" both store 0xFFFFFFFF.
NumberParse SignedNumber(std::string_view text, std::uint32_t& out) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return NumberParse::kNotANumber;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return NumberParse::kNotANumber;
    if (value <= 0xFFFFFFFFLL) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > 0xFFFFFFFFLL) return NumberParse::kOutOfRange;
  out = static_cast<std::uint32_t>(value);
  return NumberParse::kOk;
}

// Has no digit limit but fails as soon as the value passes 0xFFFF. "00001FF" is accepted and
// "10000" is not.
std::optional<std::uint16_t> HexAddress(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Prints only the low byte, so a checksum larger than 255 shows its value modulo 256.
std::string Hex2(unsigned value, bool lowercase) {
  char text[3];
  std::snprintf(text, sizeof text, lowercase ? "%02x" : "%02X", value & 0xFFu);
  return text;
}

// E.g. 0x1E becomes 0xE1. The shift is done in int, and the cast drops the bits above eight.
std::uint8_t SwapNibbles(std::uint8_t value) { return static_cast<std::uint8_t>((value << 4) | (value >> 4)); }

}  // namespace

// Slot 3 of a 4-slot board is at 0x100 + 0x80*3 = 0x280. With any other slot count, slot s is at
// 0x100*s, so slot 0 is at 0.
std::uint16_t Device::ModuleRegisterAddress(std::size_t slotCount, std::size_t slot) {
  // The 4-slot board decodes its slots 128 bytes apart, the smaller boards 256.
  return static_cast<std::uint16_t>(slotCount == 4 ? 0x100 + 0x80 * slot : 0x100 * slot);
}

Device::Device(DeviceDescription description, EepromStore& eeprom, Options options)
    : description_(std::move(description)), eeprom_(eeprom), options_(options), random_(options.faults.seed) {
  // The node-ID switch is wired with its nibbles swapped; both switches read inverted.
  registers_[kNodeIdRegister] = SwapNibbles(static_cast<std::uint8_t>(255 - description_.nodeId));
  registers_[kBaudRegister] = static_cast<std::uint8_t>(255 - description_.baudCode);
  const auto slotCount = description_.slots.size();
  for (std::size_t s = 0; s < slotCount; ++s) {
    const auto& slot = description_.slots[s];
    const auto address = ModuleRegisterAddress(slotCount, s);
    // Only parallel-bus modules drive the bus; otherwise it floats high.
    const bool parallel = slot.kind == SlotKind::kParallel;
    registers_[address] = parallel ? slot.typeCode : std::uint8_t{0xFF};
    registers_[static_cast<std::uint16_t>(address + 3)] = parallel ? slot.modeRegister : std::uint8_t{0xFF};
  }
  // Overrides are applied after the switch and slot values, so they replace them.
  for (const auto& [address, value] : description_.registers) registers_[address] = value;

  boot();
  // execute checks the limit only after a command, so a limit of 0 has to silence the device here,
  // before any input.
  if (options_.faults.stopAfterCommands == 0u) silent_ = true;
}

void Device::boot() {
  const auto& fw = description_.firmware;
  // E.g. firmware 1.5 gives the version word 0x0105. The date word packs year, month and day into
  // bits 16, 8 and 0.
  const std::uint32_t versionWord = static_cast<std::uint32_t>(fw.major) << 8 | fw.minor;
  const std::uint32_t dateWord =
      static_cast<std::uint32_t>(fw.year) << 16 | static_cast<std::uint32_t>(fw.month) << 8 | fw.day;

  // The store is formatted with one replace, so a backing file is written once. The firmware words
  // go in after the presets, so they overwrite any preset at block 0, addresses 0 and 4.
  if (eeprom_.isErased()) {
    std::array<std::uint8_t, kEepromSize> image{};
    const auto put = [&image](int block, int address, std::uint32_t value) {
      const auto at = static_cast<std::size_t>(block * kBlockSize + address);
      for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    image[kSlotCountAddress] = static_cast<std::uint8_t>(std::min<std::size_t>(description_.slots.size(), 255));
    for (const auto& preset : description_.eepromPresets) put(preset.block, preset.address, preset.value);
    put(0, 0, versionWord);
    put(0, 4, dateWord);
    eeprom_.replace(image);
    return;
  }
  // Only changed words are stored, so a start with the same firmware writes nothing.
  if (eeprom_.word(0, 0) != versionWord) eeprom_.storeWord(0, 0, versionWord);
  if (eeprom_.word(0, 4) != dateWord) eeprom_.storeWord(0, 4, dateWord);
}

// Once silent, the rest of the chunk is dropped, even in the middle of a line. A CR followed by LF
// ends one line; a lone CR or a lone LF each ends a line. line_ is emptied before execute runs.
void Device::receive(std::string_view bytes) {
  for (const char c : bytes) {
    if (silent_) return;
    if (c == '\n' && lastWasCr_) {
      lastWasCr_ = false;
      continue;
    }
    lastWasCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      if (options_.echo) output_ += kLineBreak;
      execute(std::exchange(line_, {}));
    } else if (c == '\b' || c == '\x7f') {
      if (!line_.empty()) {
        line_.pop_back();
        if (options_.echo) output_ += "\b \b";
      }
    } else {
      line_ += c;
      if (options_.echo) output_ += c;
    }
  }
}

std::string Device::takeOutput() { return std::exchange(output_, {}); }

// Blank lines only show the prompt again and are not counted. The limit is checked after the
// answer, so with stopAfterCommands = 2 the second command still gets its reply.
void Device::execute(std::string_view rawLine) {
  const auto line = Trim(rawLine);
  if (line.empty()) {
    if (mode_ == ConsoleMode::kEepromEdit) {
      replyPromptOnly();  // shows the word again
    } else {
      replyPromptOnly();
    }
    return;
  }
  ++commands_;
  switch (mode_) {
    case ConsoleMode::kMain:
      executeMain(line);
      break;
    case ConsoleMode::kEeprom:
      executeEeprom(line);
      break;
    case ConsoleMode::kEepromEdit:
      executeEdit(line);
      break;
    case ConsoleMode::kPassThrough:
      executePassThrough(line);
      break;
  }
  if (const auto limit = options_.faults.stopAfterCommands; limit && commands_ >= *limit) silent_ = true;
}

void Device::executeMain(std::string_view line) {
  const auto words = Words(line);
  const auto command = words.front();
  if (words.size() == 1 && (command == "exit" || command == "/q")) {
    replyPromptOnly();
  } else if (words.size() == 1 && command == "." && options_.dotUnknownAtMainPrompt) {
    reply(kUnknownCommand);
  } else if (words.size() == 1 && command == ".") {
    // Back into the EEPROM editor, on the block selected before.
    mode_ = ConsoleMode::kEeprom;
    replyPromptOnly();
  } else if (command == "use" && words.size() == 2 && words[1] == "eeprom") {
    mode_ = ConsoleMode::kEeprom;
    replyPromptOnly();
  } else if (command == "use" && words.size() == 2 && words[1] == "com0") {
    mode_ = ConsoleMode::kPassThrough;
    replyPromptOnly();
  } else if (command == "use") {
    reply(kUnknownDevice);
  } else if (command == "inp") {
    const auto address = words.size() == 2 ? HexAddress(words[1]) : std::nullopt;
    if (!address) {
      reply(kBadAddress);
    } else {
      reply(registerReply(*address));
    }
  } else {
    reply(kBadCommand);
  }
}

// block and el take plain decimal, so "block 8" and "el 6" are rejected. Each accepted el counts
// against the selected block and opens the edit prompt for that word.
void Device::executeEeprom(std::string_view line) {
  const auto words = Words(line);
  const auto command = words.front();
  if (words.size() == 1 && (command == "exit" || command == "/q")) {
    // Leaving runs the slot-count repair before the main prompt is shown.
    leaveEepromMode();
    replyPromptOnly();
  } else if (words.size() == 1 && command == ".") {
    replyPromptOnly();
  } else if (command == "block") {
    const auto block = words.size() == 2 ? Decimal(words[1]) : std::nullopt;
    if (!block || *block >= kBlockCount) {
      reply(kBadBlock);
    } else {
      block_ = static_cast<int>(*block);
      replyPromptOnly();
    }
  } else if (command == "el") {
    const auto address = words.size() == 2 ? Decimal(words[1]) : std::nullopt;
    if (!address || *address > kLastWordAddress || *address % 4 != 0) {
      reply(kBadAddress);
    } else {
      editAddress_ = static_cast<int>(*address);
      ++editsPerBlock_[static_cast<std::size_t>(block_)];
      mode_ = ConsoleMode::kEepromEdit;
      replyPromptOnly();
    }
  } else if (command == "use" && words.size() == 2 && words[1] == "eeprom") {
    replyPromptOnly();
  } else if (command == "use" && words.size() == 2 && words[1] == "com0") {
    // Going straight to com0 also leaves the EEPROM mode, so the repair runs here too.
    leaveEepromMode();
    mode_ = ConsoleMode::kPassThrough;
    replyPromptOnly();
  } else {
    reply(kBadCommand);
  }
}

// Each number stores a word and moves to the next address, so a run of numbers fills words in
// order; after 252 the editor returns to the EEPROM prompt. The callback runs before the drop
// check, so it also sees dropped words.
void Device::executeEdit(std::string_view line) {
  if (line == ".") {
    mode_ = ConsoleMode::kEeprom;
    replyPromptOnly();
    return;
  }
  std::uint32_t value = 0;
  switch (SignedNumber(line, value)) {
    case NumberParse::kNotANumber:
      // Anything else ends the edit without storing and runs as an EEPROM command.
      mode_ = ConsoleMode::kEeprom;
      executeEeprom(line);
      return;
    case NumberParse::kOutOfRange:
      // Nothing is stored, and the same word is shown again under the message.
      reply(kBadValue);
      return;
    case NumberParse::kOk:
      break;
  }
  if (options_.onEditStore) options_.onEditStore(block_, editAddress_, value);
  const auto& faults = options_.faults;
  if (faults.dropWrite != std::pair{block_, editAddress_}) eeprom_.storeWord(block_, editAddress_, value);
  // Example: with stopOnBlock 3 and stopOnBlockEdit 2, stores after the first el in block 3 are
  // answered, and the first store after the second el silences the device.
  if (faults.stopOnBlock == block_ && editsPerBlock_[static_cast<std::size_t>(block_)] >= faults.stopOnBlockEdit) {
    silent_ = true;
    return;
  }
  if (editAddress_ == kLastWordAddress) {
    mode_ = ConsoleMode::kEeprom;
  } else {
    editAddress_ += 4;
  }
  replyPromptOnly();
}

// Lines starting with "/" are console commands, and /slot accepts only indexes below the slot
// count. Any other line goes to the selected module; only the exact text $00M gets an answer, and
// everything else gets just the prompt.
void Device::executePassThrough(std::string_view line) {
  const auto words = Words(line);
  const auto command = words.front();
  if (words.size() == 1 && (command == "/q" || command == "exit")) {
    mode_ = ConsoleMode::kMain;
    replyPromptOnly();
  } else if (command == "/slot") {
    const auto slot = words.size() == 2 ? Decimal(words[1]) : std::nullopt;
    if (!slot || static_cast<std::size_t>(*slot) >= description_.slots.size()) {
      reply(kBadSlot);
    } else {
      slot_ = static_cast<int>(*slot);
      replyPromptOnly();
    }
  } else if (command == "use" && words.size() == 2 && words[1] == "com0") {
    replyPromptOnly();
  } else if (command.starts_with("/")) {
    reply(kBadCommand);
  } else if (line == "$00M") {
    // Anything else goes out on the serial sub-bus to the module in the selected
    // slot; only a module at address 00 that knows the command answers.
    if (options_.faults.noFirstName && !firstNameAsked_) {
      firstNameAsked_ = true;
      return;
    }
    firstNameAsked_ = true;
    reply(moduleAnswer(static_cast<std::size_t>(slot_)));
  } else {
    replyPromptOnly();
  }
}

// Byte 59 is the top byte of the little-endian word at 56, so the repair rewrites that word and
// keeps its three low bytes. E.g. 0x00123456 with 4 slots becomes 0x04123456.
void Device::leaveEepromMode() {
  mode_ = ConsoleMode::kMain;
  if (options_.repairSlotCount && eeprom_.byte(0, kSlotCountAddress) == 0) {
    const auto slots = static_cast<std::uint32_t>(std::min<std::size_t>(description_.slots.size(), 255));
    const auto word = eeprom_.word(0, 56);
    eeprom_.storeWord(0, 56, (word & 0x00FFFFFFu) | slots << 24);
  }
}

// An override wins for any kind, and a parallel module answers nothing, which leaves only the
// prompt. Otherwise the frame "!00", name, "{" is followed by its byte sum in upper-case hex,
// whatever lowercaseHex says. Example for an empty slot: 33+48+48+123 = 252 gives "!00{FC".
std::string Device::moduleAnswer(std::size_t slot) const {
  const auto& module = description_.slots[slot];
  if (module.nameReply) return *module.nameReply;
  if (module.kind == SlotKind::kParallel) return {};
  // An empty slot: the sub-bus master answers for the missing module with an empty name.
  std::string frame = "!00" + (module.kind == SlotKind::kSerial ? module.name : std::string{}) + "{";
  unsigned sum = 0;
  for (const char c : frame) sum += static_cast<unsigned char>(c);
  return frame + Hex2(sum, false);
}

// An address set neither by a slot nor by an override reads as data=FF.
std::string Device::registerReply(std::uint16_t address) const {
  const auto it = registers_.find(address);
  if (it == registers_.end()) return "data=" + Hex2(0xFF, options_.faults.lowercaseHex);
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return "data=" + Hex2(std::get<std::uint8_t>(it->second), options_.faults.lowercaseHex);
}

// A text gets one CR LF. Junk goes only into this body, never into the prompt, and an empty text
// gives the prompt alone.
void Device::reply(std::string_view text) {
  std::string body;
  if (!text.empty()) {
    body.append(text);
    body.append(kLineBreak);
  }
  output_ += withJunk(body);
  // The prompt follows mode_ as the handler left it, so a command that switches mode is answered
  // with the new mode's prompt. The edit prompt shows the word signed, right-aligned in 11 places,
  // e.g. "Long(8)=         -1 -->".
  switch (mode_) {
    case ConsoleMode::kMain:
      output_ += kMainPrompt;
      break;
    case ConsoleMode::kEeprom:
      output_ += kEepromPrompt;
      break;
    case ConsoleMode::kPassThrough:
      output_ += kPassThroughPrompt;
      break;
    case ConsoleMode::kEepromEdit: {
      char prompt[40];
      std::snprintf(prompt, sizeof prompt, "Long(%d)=%11d -->", editAddress_,
                    static_cast<std::int32_t>(eeprom_.word(block_, editAddress_)));
      output_ += prompt;
      break;
    }
  }
}

// Each chance draws once to decide, and on a hit adds 1 to 3 characters picked from
// kJunkCharacters. Chances come at the start and before each CR LF, so a prompt-only reply can
// still get junk just before the prompt. A rate of 0 or less uses no random numbers, and a rate
// above 1 counts as 1.
std::string Device::withJunk(std::string_view text) {
  const double rate = options_.faults.junkRate;
  if (rate <= 0.0) return std::string(text);
  std::bernoulli_distribution insert(std::min(rate, 1.0));
  std::uniform_int_distribution<std::size_t> length(1, 3);
  std::uniform_int_distribution<std::size_t> pick(0, kJunkCharacters.size() - 1);
  const auto junk = [&]() {
    std::string run;
    if (insert(random_)) {
      for (auto n = length(random_); n > 0; --n) run += kJunkCharacters[pick(random_)];
    }
    return run;
  };
  std::string result = junk();
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lineEnd = text.find(kLineBreak, at);
    if (lineEnd == std::string_view::npos) {
      result.append(text.substr(at));
      break;
    }
    result.append(text.substr(at, lineEnd - at));
    result += junk();
    result.append(kLineBreak);
    at = lineEnd + kLineBreak.size();
  }
  return result;
}

}  // namespace ntbsim
