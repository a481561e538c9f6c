#pragma once
// Slot models for the PDO and EDS tests, built through the model API the way
// the off-line configuration builds them: reset, identify each slot, default
// settings, derived ranges and default output parameters.

#include <cstdint>
#include <string>
#include <vector>

#include "ntb/model/device_model.h"

namespace ntb::test {

struct ModuleChoice {
  enum class Kind { Empty, Parallel, Serial } kind = Kind::Empty;
  std::uint8_t typeCode = 0;
  std::uint8_t channelMode = 0;  // 4011H / 4012H: 1 = 16 single-ended channels
  std::string name;              // 43K model name
};

inline ModuleChoice Empty() { return {}; }
inline ModuleChoice Parallel(std::uint8_t typeCode, std::uint8_t channelMode = 0) {
  return {ModuleChoice::Kind::Parallel, typeCode, channelMode, {}};
}
inline ModuleChoice Serial(std::string name) { return {ModuleChoice::Kind::Serial, 0, 0, std::move(name)}; }

// 4K type codes used by the tests.
namespace Code {
inline constexpr std::uint8_t AI4012H = 3;   // 8 or 16 analog inputs by channel mode
inline constexpr std::uint8_t AO4013 = 5;    // 4 analog outputs
inline constexpr std::uint8_t AI4011H = 8;
inline constexpr std::uint8_t AI4012C = 9;   // 8 analog inputs
inline constexpr std::uint8_t DO4038 = 17;   // 8 digital outputs
inline constexpr std::uint8_t DI4025 = 18;   // 8 digital inputs
inline constexpr std::uint8_t DO4030 = 20;   // 16 digital outputs
inline constexpr std::uint8_t DI4023 = 23;   // 16 digital inputs
inline constexpr std::uint8_t DIO4033 = 29;  // 4 inputs, 4 outputs
inline constexpr std::uint8_t DO4018A = 39;  // 32 digital outputs
inline constexpr std::uint8_t DI4016 = 44;   // 32 digital inputs
inline constexpr std::uint8_t DIO4019 = 46;  // 16 inputs, 16 outputs
inline constexpr std::uint8_t CNT4044 = 97;
inline constexpr std::uint8_t PWM4047 = 100;
inline constexpr std::uint8_t CNT4045 = 113;
}  // namespace Code

DeviceModel BuildModel(std::uint8_t nodeId, std::uint8_t baudCode, const std::vector<ModuleChoice>& slots);

}  // namespace ntb::test
