// Fuzz target: the simulator's device description loader. Any text either
// gives a description or a message; a description boots a simulated device
// that answers the console commands of a connect.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "ntbsim/description.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto description = ntbsim::ParseDescription(text);
  if (!description) {
    NTB_FUZZ_CHECK(!description.error().empty());
    return 0;
  }
  ntbsim::EepromStore eeprom;
  ntbsim::Device device(std::move(*description), eeprom);
  for (std::string_view command : {"/q\r", "inp 0x3a0\r", "inp 0x3c0\r", "inp 0x0\r", "inp 0x100\r", "use eeprom\r",
                                   "block 0\r", "el 0\r", ".\r", "block 3\r", "el 4\r", ".\r", "exit\r", "use com0\r",
                                   "/slot 0\r", "$00M\r", "/slot 1\r", "$00M\r", "/slot 3\r", "$00M\r", "/q\r"}) {
    device.receive(command);
    (void)device.takeOutput();
  }
  return 0;
}
