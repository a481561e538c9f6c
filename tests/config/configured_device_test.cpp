/*
 * Tests reading a configuration file into a ConfiguredDevice and applying it to a device model.
 * Read parses text through ReadConfiguredDevice. DeviceHolding builds a second model from other
 * text, with a node ID and baud code of its own, as a connected device would have. The tests check
 * the defaults for keys the file leaves out, the hash of the exact bytes read, and that errors
 * start with the input's name. They also check what ConfigureConnectedDevice copies or leaves, and
 * the texts SwitchNotices gives.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ntb/config/configured_device.h"
#include "ntb/util/sha256.h"

namespace ntb {
namespace {

// Four slots, the last one empty. Slot 0 lists only its first two channel settings, so its other
// six settings and all of slot 1 fall back to defaults.
constexpr const char* kPartial = R"({"slotCount": 4, "nodeId": 5, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null], "channelSettings": {"0": [3, 2]}})";

ConfiguredDevice Read(const std::string& text) {
  std::istringstream in(text);
  auto configured = ReadConfiguredDevice(in, "test.json");
  // On a failed parse the error text is shown and a default ConfiguredDevice is returned, so later
  // expectations fail instead of value() throwing.
  EXPECT_TRUE(configured.has_value()) << configured.error();
  return configured.value_or(ConfiguredDevice{});
}

// A connected device with the same modules whose channels hold other values.
DeviceModel DeviceHolding(const std::string& text) {
  DeviceModel device = Read(text).model;
  device.nodeId = 32;
  device.baudCode = 3;
  return device;
}

TEST(ConfiguredDevice, channels_and_keys_the_file_leaves_out_are_their_defaults) {
  const ConfiguredDevice partial = Read(kPartial);
  const ConfiguredDevice defaults = Read(R"({"slotCount": 4, "nodeId": 5, "baudRate": 125,
    "modules": ["4012H8", "43105RC", "4030", null]})");
  EXPECT_EQ(partial.model.slots[0].channelSetting[0], 3);
  EXPECT_EQ(partial.model.slots[0].channelSetting[1], 2);
  // Channels 2 to 7 were not given, so each must equal the default read from the same file without
  // channelSettings.
  for (std::size_t ch = 2; ch < 8; ++ch)
    EXPECT_EQ(partial.model.slots[0].channelSetting[ch], defaults.model.slots[0].channelSetting[ch]) << ch;
  EXPECT_EQ(partial.model.slots[1].channelSetting, defaults.model.slots[1].channelSetting);
  EXPECT_FALSE(partial.lock);
  EXPECT_EQ(partial.config.description, "");
  EXPECT_EQ(partial.config.errorControl, ErrorControl::NodeGuarding);
  EXPECT_FALSE(partial.config.timeStamp);
}

TEST(ConfiguredDevice, the_hash_is_of_the_bytes_read) {
  // The two trailing newlines do not change the parse but are part of the bytes, so the hash must
  // be taken over the raw text.
  const std::string text = std::string(kPartial) + "\n\n";
  EXPECT_EQ(Read(text).sha256, Sha256Hex(text));
}

TEST(ConfiguredDevice, a_bad_file_names_the_input) {
  std::istringstream in(R"({"slotCount": 3})");
  const auto configured = ReadConfiguredDevice(in, "standard input");
  ASSERT_FALSE(configured.has_value());
  EXPECT_TRUE(configured.error().starts_with("standard input: ")) << configured.error();
}

TEST(ConfiguredDevice, the_connected_device_takes_every_channel_whatever_it_held) {
  const ConfiguredDevice configured = Read(kPartial);
  DeviceModel device = DeviceHolding(R"({"slotCount": 4, "nodeId": 5, "baudRate": 125,
    "modules": ["4012H8", "43105RC", "4030", null], "channelSettings": {"0": [1, 1, 1, 1, 1, 1, 1, 1], "1": [7]}})");
  // Slot 2 is set away from the configuration's values so the checks below show that output error
  // parameters are overwritten as well as channel settings.
  device.slots[2].doErrorMode[0] = 1;  // output parameters the device held
  device.slots[2].doErrorValue[0] = 0x5A;
  ASSERT_EQ(ConfigureConnectedDevice(configured, device), std::vector<std::string>{});
  EXPECT_EQ(device.slots[0].channelSetting, configured.model.slots[0].channelSetting);
  EXPECT_EQ(device.slots[1].channelSetting, configured.model.slots[1].channelSetting);
  EXPECT_EQ(device.slots[0].rangeSpan, configured.model.slots[0].rangeSpan);
  EXPECT_EQ(device.slots[2].doErrorMode, configured.model.slots[2].doErrorMode);
  EXPECT_EQ(device.slots[2].doErrorValue, configured.model.slots[2].doErrorValue);
  // The switches stay the device's.
  EXPECT_EQ(device.nodeId, 32);
  EXPECT_EQ(device.baudCode, 3);
}

TEST(ConfiguredDevice, other_modules_change_nothing_and_are_listed) {
  const ConfiguredDevice configured = Read(kPartial);
  DeviceModel device = DeviceHolding(R"({"slotCount": 4, "nodeId": 5, "baudRate": 125,
    "modules": ["4012H8", "4030", "4030", null]})");
  const DeviceModel before = device;
  // Slot 1 differs, so the one difference is returned and no slot changes, not even slot 0 whose
  // module matches.
  EXPECT_EQ(ConfigureConnectedDevice(configured, device),
            std::vector<std::string>{"slot 1: the configuration has 43105RC, the device has 4030"});
  EXPECT_EQ(device.slots[0].channelSetting, before.slots[0].channelSetting);
}

TEST(ConfiguredDevice, switch_notices_name_both_values) {
  const ConfiguredDevice configured = Read(kPartial);
  DeviceModel device = configured.model;
  EXPECT_EQ(SwitchNotices(configured, device), std::vector<std::string>{});
  device.nodeId = 7;
  device.baudCode = kBaudCodeInitialMode;
  EXPECT_EQ(SwitchNotices(configured, device),
            (std::vector<std::string>{
                "the device's node ID switches give 7, not 5; the EDS file uses 7",
                "the device's bit rate switch gives no bit rate (the initial position), not 125 kbit/s; the device "
                "runs at the rate of its switch"}));
}

}  // namespace
}  // namespace ntb
