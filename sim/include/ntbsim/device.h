#pragma once
// The firmware of a simulated NTB-3x60 device as its serial console behaves:
// fed the bytes that arrive on the serial line, it produces the bytes the
// device sends back. No threads, no clocks: the same input always gives the
// same output, so tests can drive it in-process. Timing (pacing, latency) is
// left to whoever carries the bytes (the ntbsim executable).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "ntbsim/description.h"
#include "ntbsim/eeprom_store.h"

namespace ntbsim {

// Misbehaviour on request, for tests of the tool's failure handling.
struct Faults {
  // Answer the first N commands, then stay silent for good (no echo either).
  std::optional<std::size_t> stopAfterCommands;
  // Go silent at the first word stored into this block (the word is stored,
  // its reply is not sent)...
  std::optional<int> stopOnBlock;
  // ...counting only words stored during or after the n-th "el" in that block
  // (1 = any). A connect reads a block by storing every word back, so 2 lets a
  // connect pass and stops the download that follows it.
  int stopOnBlockEdit = 1;
  // Send nothing at all (not even the prompt) for the first "$00M" since start.
  bool noFirstName = false;
  // Registers answer in lower-case hexadecimal.
  bool lowercaseHex = false;
  // Probability (0..1) of a run of junk characters at the start of a reply and
  // before each line break inside it. Junk never splits a prompt, a value or a
  // name, and never contains a character the console protocol uses.
  double junkRate = 0.0;
  std::uint32_t seed = 1;
  // A word (block, byte address) whose stores are answered as usual but never
  // kept, like a worn EEPROM cell: the word keeps its old value.
  std::optional<std::pair<int, int>> dropWrite;
};

struct Options {
  // Echo every received character (a carriage return as CR LF), as a terminal
  // console does.
  bool echo = true;
  // When the EEPROM mode is left and the slot-count byte (block 0, address 59)
  // holds 0, e.g. after the configuration header was cleared, the firmware
  // writes the number of slots it has there again.
  bool repairSlotCount = true;
  // Answer "." at the main prompt as an unknown command ("?" and the main
  // prompt), as some consoles do, rather than going back into the EEPROM mode.
  bool dotUnknownAtMainPrompt = false;
  Faults faults;
  // Told of every word the console's editor is given to store (a number at
  // "-->"), a dropped write too: how a test counts the stores of a command.
  std::function<void(int block, int address, std::uint32_t value)> onEditStore;
};

enum class ConsoleMode { kMain, kEeprom, kEepromEdit, kPassThrough };

class Device {
 public:
  // The store must outlive the device. An erased store is formatted at once:
  // every byte 0, then block 0 gets the firmware words, the slot count and the
  // description's EEPROM presets. The firmware version and date words (block 0
  // addresses 0 and 4) are written from the description at every start.
  Device(DeviceDescription description, EepromStore& eeprom, Options options = {});

  void receive(std::string_view bytes);
  bool hasOutput() const { return !output_.empty(); }
  std::string takeOutput();

  // Faults may be changed while the device runs.
  Options& options() { return options_; }
  const DeviceDescription& description() const { return description_; }

  ConsoleMode mode() const { return mode_; }
  int selectedBlock() const { return block_; }
  int selectedSlot() const { return slot_; }
  bool isSilent() const { return silent_; }
  // Commands (non-empty lines) received while the device was answering.
  std::size_t commandCount() const { return commands_; }

  // The reply line of "inp" for the register at `address`: "data=" and two
  // hexadecimal digits, or the raw line of an override.
  std::string registerReply(std::uint16_t address) const;

  static std::uint16_t ModuleRegisterAddress(std::size_t slotCount, std::size_t slot);

 private:
  void boot();
  void execute(std::string_view line);
  void executeMain(std::string_view line);
  void executeEeprom(std::string_view line);
  void executeEdit(std::string_view line);
  void executePassThrough(std::string_view line);
  void leaveEepromMode();

  void reply(std::string_view text);  // reply lines, then the prompt of the current mode
  void replyPromptOnly() { reply({}); }
  std::string moduleAnswer(std::size_t slot) const;
  std::string withJunk(std::string_view text);

  DeviceDescription description_;
  EepromStore& eeprom_;
  Options options_;
  std::map<std::uint16_t, RegisterValue> registers_;
  std::mt19937 random_;

  ConsoleMode mode_ = ConsoleMode::kMain;
  int block_ = 0;
  int editAddress_ = 0;
  int slot_ = 0;
  std::array<int, kBlockCount> editsPerBlock_{};  // "el" commands per block, for the stop-on-block fault
  bool firstNameAsked_ = false;
  bool silent_ = false;
  std::size_t commands_ = 0;
  std::string line_;
  bool lastWasCr_ = false;
  std::string output_;
};

}  // namespace ntbsim
