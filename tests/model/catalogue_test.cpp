/*
 * Checks how identifying a module fills its slot record and the device's accounting totals.
 * ModelWithSlots sizes the model and prepares its records as a connect does.
 * IdentifyParallelModule then takes a numeric type code and IdentifySerialModule a reported name.
 * Each recognised module adds its bytes to per-kind totals and appends an entry to the input
 * and/or output slot list. ApplyChannelMode re-derives a switchable module after its channelMode
 * changes, and the totals must then move by the difference only, not by a second full count.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "ntb/model/catalogue.h"

namespace ntb {
namespace {

// ResetSlots followed by InitialiseRecordsForConnect is the order every test here uses. The last
// DeviceModel test shows that this pair also clears the totals.
DeviceModel ModelWithSlots(std::uint8_t count) {
  DeviceModel model;
  model.ResetSlots(count);
  model.InitialiseRecordsForConnect();
  return model;
}

TEST(ParallelCatalogue, FourSlotDeviceWithAnalogInputAndDigitalOutput) {
  DeviceModel model = ModelWithSlots(4);
  IdentifyParallelModule(model, 0, 9);    // 4012C
  IdentifyParallelModule(model, 1, 0);    // empty
  IdentifyParallelModule(model, 2, 20);   // 4030
  IdentifyParallelModule(model, 3, 255);  // empty
  const AccountingTotals& t = model.totals;
  // The 4012C gives 8 analog channels at 2 bytes each (16 bytes). The 4030 gives 16 digital
  // outputs in 2 bytes. Each list holds just one entry, and each entry's first field is its slot.
  EXPECT_EQ(t.analogInputBytes, 16);
  EXPECT_EQ(t.digitalOutputBytes, 2);
  EXPECT_EQ(t.analogOutputBytes + t.digitalInputBytes + t.counterInputBytes + t.pulseOutputBytes, 0);
  ASSERT_EQ(t.inputSlotListCount, 1);
  ASSERT_EQ(t.outputSlotListCount, 1);
  EXPECT_EQ(t.inputSlotList[0], (SlotListEntry{0, 1, 8, 8}));
  EXPECT_EQ(t.outputSlotList[0], (SlotListEntry{2, 0, 16, 2}));
  // Codes 0 and 255 both leave the slot empty: unrecognised type, no model name or kind text, and
  // no list entry.
  for (int slot : {1, 3}) {
    EXPECT_EQ(model.slots[slot].typeCode, kUnrecognisedType);
    EXPECT_EQ(model.slots[slot].modelName, "");
    EXPECT_EQ(model.slots[slot].kindText, "");
    EXPECT_FALSE(model.slots[slot].recognised());
  }
  EXPECT_EQ(model.slots[2].label, "4030");
  EXPECT_EQ(model.slots[2].kindText, "DO(0x00)");
}

TEST(ParallelCatalogue, SwitchableModelFollowsChannelMode) {
  DeviceModel model = ModelWithSlots(1);
  // channelMode is set before identification, so switchable code 8 comes up in its 16-channel
  // form. The model name gains "16" while the label stays "4011H", and 16 channels at 2 bytes give
  // 32 analog input bytes.
  model.slots[0].channelMode = 1;
  IdentifyParallelModule(model, 0, 8);
  const SlotRecord& rec = model.slots[0];
  EXPECT_EQ(rec.modelName, "4011H16");
  EXPECT_EQ(rec.label, "4011H");
  EXPECT_EQ(rec.channelCount, 16);
  EXPECT_EQ(rec.aiChannels, 16);
  EXPECT_EQ(rec.aiBytes, 32);
  EXPECT_EQ(model.totals.inputSlotList[0], (SlotListEntry{0, 1, 16, 16}));
  EXPECT_EQ(model.totals.analogInputBytes, 32);
}

// The three empty slots add nothing, so the pulse module's entries are the first in both lists,
// marked with slot 3. It shows 8 pulse channels but 0 DI channels, while still adding one digital
// input byte.
TEST(ParallelCatalogue, PulseModuleAddsDigitalInputByteAndAnalogKindOutputEntry) {
  DeviceModel model = ModelWithSlots(4);
  for (std::uint8_t s = 0; s < 3; ++s) IdentifyParallelModule(model, s, 0);
  IdentifyParallelModule(model, 3, 100);
  const SlotRecord& rec = model.slots[3];
  EXPECT_EQ(model.totals.inputSlotList[0], (SlotListEntry{3, 0, 8, 1}));
  EXPECT_EQ(model.totals.outputSlotList[0], (SlotListEntry{3, 1, 8, 8}));
  EXPECT_EQ(model.totals.digitalInputBytes, 1);
  EXPECT_EQ(model.totals.pulseOutputBytes, 8);
  EXPECT_EQ(rec.functionFlags, 0x41);
  EXPECT_EQ(rec.pulseChannels, 8);
  EXPECT_EQ(rec.pulseBytes, 8);
  EXPECT_EQ(rec.diChannels, 0);
}

TEST(ParallelCatalogue, UnknownCodesLeaveSlotUnrecognisedAndLabelUntouched) {
  // Codes 0, 1 and 200 must also leave the flags at 0 and the label as set before, so an unknown
  // code changes no visible text.
  for (const std::uint8_t code : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{200}}) {
    DeviceModel model = ModelWithSlots(1);
    model.slots[0].label = "before";
    IdentifyParallelModule(model, 0, code);
    EXPECT_EQ(model.slots[0].typeCode, kUnrecognisedType) << int(code);
    EXPECT_EQ(model.slots[0].functionFlags, 0);
    EXPECT_EQ(model.slots[0].label, "before");
    EXPECT_EQ(model.totals.inputSlotListCount + model.totals.outputSlotListCount, 0);
  }
}

TEST(ParallelCatalogue, ConfigurableDigitalModuleCountsAllChannelsBothWays) {
  DeviceModel model = ModelWithSlots(1);
  // Code 30 counts its channels as both inputs and outputs: 2 bytes each way, with kind text
  // "DO&DI".
  IdentifyParallelModule(model, 0, 30);
  const SlotRecord& rec = model.slots[0];
  EXPECT_EQ(rec.functionFlags, 0x10);
  EXPECT_EQ(rec.kindText, "DO&DI");
  EXPECT_EQ(rec.settingScope, 2);
  EXPECT_EQ(model.totals.digitalInputBytes, 2);
  EXPECT_EQ(model.totals.digitalOutputBytes, 2);
}

TEST(ApplyChannelMode, SwitchingOneSlotAdjustsOnlyItsEntryAndTheAnalogTotal) {
  DeviceModel model = ModelWithSlots(2);
  // The 4016 adds a digital entry (32 channels) and no analog bytes. The 4012H in mode 0 gives 8
  // channels, so the analog total starts at 16.
  IdentifyParallelModule(model, 0, 44);  // 4016
  IdentifyParallelModule(model, 1, 3);   // 4012H differential
  EXPECT_EQ(model.totals.analogInputBytes, 16);

  model.slots[1].channelMode = 1;
  // Switching the 4012H to mode 1 rewrites only list entry 1 and raises the analog total from 16
  // to 32. The 4016's entry 0 is untouched.
  ApplyChannelMode(model, 1);
  EXPECT_EQ(model.totals.inputSlotList[0], (SlotListEntry{0, 0, 32, 4}));
  EXPECT_EQ(model.totals.inputSlotList[1], (SlotListEntry{1, 1, 16, 16}));
  EXPECT_EQ(model.totals.analogInputBytes, 32);
  EXPECT_EQ(model.slots[1].modelName, "4012H16");
  EXPECT_EQ(model.slots[1].channelCount, 16);

  // The total stays 32 instead of reaching 48, so ApplyChannelMode replaces the slot's share
  // rather than adding it again.
  ApplyChannelMode(model, 1);  // same mode again changes nothing
  EXPECT_EQ(model.totals.analogInputBytes, 32);

  model.slots[1].channelMode = 0;
  // Going back to mode 0 subtracts the difference: the total returns to 16, with model name 4012H8
  // and 16 AI bytes.
  ApplyChannelMode(model, 1);
  EXPECT_EQ(model.totals.analogInputBytes, 16);
  EXPECT_EQ(model.slots[1].modelName, "4012H8");
  EXPECT_EQ(model.slots[1].aiBytes, 16);
}

TEST(ApplyChannelMode, IgnoresOtherModules) {
  DeviceModel model = ModelWithSlots(2);
  // Neither the 4030 nor the serial 43105 is switchable. Mode 1 leaves the totals and their
  // channel counts, 16 and 8, unchanged.
  IdentifyParallelModule(model, 0, 20);
  IdentifySerialModule(model, 1, "43105");
  const AccountingTotals before = model.totals;
  for (const std::uint8_t slot : {std::uint8_t{0}, std::uint8_t{1}}) {
    model.slots[slot].channelMode = 1;
    ApplyChannelMode(model, slot);
  }
  EXPECT_EQ(model.totals.analogInputBytes, before.analogInputBytes);
  EXPECT_EQ(model.slots[0].channelCount, 16);
  EXPECT_EQ(model.slots[1].channelCount, 8);
}

struct SerialCase {
  const char* name;
  const char* reported;
  const char* modelName;
  const char* label;
  std::uint8_t typeCode;
};
void PrintTo(const SerialCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class SerialNames : public ::testing::TestWithParam<SerialCase> {};

// Matching trims blanks at both ends but keeps case, so "43105rc" stays unrecognised. The variants
// 43118E5 and 43118P share model name 43118 and type 18, but each keeps its reported name as its
// label.
TEST_P(SerialNames, MatchExactlyAfterTrimmingBlanks) {
  const SerialCase& c = GetParam();
  DeviceModel model = ModelWithSlots(1);
  IdentifySerialModule(model, 0, c.reported);
  EXPECT_EQ(model.slots[0].modelName, c.modelName);
  EXPECT_EQ(model.slots[0].typeCode, c.typeCode);
  EXPECT_EQ(model.slots[0].label, c.label);
  EXPECT_EQ(model.slots[0].family, ModuleFamily::Serial);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SerialNames,
                         ::testing::Values(SerialCase{"43105RC_between_blanks", " 43105RC  ", "43105RC", "43105RC", 5},
                                           SerialCase{"43105rc_in_lower_case", "43105rc", "", "", kUnrecognisedType},
                                           SerialCase{"43118E5", "43118E5", "43118", "43118E5", 18},
                                           SerialCase{"43118P", "43118P", "43118", "43118P", 18},
                                           SerialCase{"43131", "43131", "43131", "43131", 31},
                                           SerialCase{"empty", "", "", "", kUnrecognisedType},
                                           SerialCase{"FF", "FF", "", "", kUnrecognisedType}),
                         test::ByName());

TEST(SerialCatalogue, TenChannelAnalogInputModule) {
  DeviceModel model = ModelWithSlots(4);
  // Ten channels at 2 bytes give 20 analog input bytes. The list entry names slot 2, the slot the
  // module was placed in, even though it is the only entry.
  IdentifySerialModule(model, 2, "43106Z");
  EXPECT_EQ(model.totals.inputSlotList[0], (SlotListEntry{2, 1, 10, 10}));
  EXPECT_EQ(model.totals.analogInputBytes, 20);
  EXPECT_EQ(model.slots[2].aiChannels, 10);
  EXPECT_EQ(model.slots[2].aiBytes, 20);
  EXPECT_EQ(model.slots[2].channelCount, 10);
  EXPECT_EQ(model.slots[2].settingScope, 2);
}

TEST(SerialCatalogue, MixedModuleHasKindTwoEntriesBothWays) {
  DeviceModel model = ModelWithSlots(1);
  // Function flags 0x0F mark all four kinds: 2 analog inputs (4 bytes), 1 analog output (2 bytes),
  // and one byte each of digital input and output. Both entries carry kind 2.
  IdentifySerialModule(model, 0, "43104");
  const AccountingTotals& t = model.totals;
  EXPECT_EQ(t.inputSlotList[0], (SlotListEntry{0, 2, 2, 2}));
  EXPECT_EQ(t.outputSlotList[0], (SlotListEntry{0, 2, 1, 1}));
  EXPECT_EQ(t.analogInputBytes, 4);
  EXPECT_EQ(t.analogOutputBytes, 2);
  EXPECT_EQ(t.digitalInputBytes, 1);
  EXPECT_EQ(t.digitalOutputBytes, 1);
  EXPECT_EQ(model.slots[0].functionFlags, 0x0F);
}

TEST(SerialCatalogue, DigitalModuleHasNoChannelPanel) {
  DeviceModel model = ModelWithSlots(1);
  // Flags 0x03 mark a purely digital module, and such a module has no channel panel.
  IdentifySerialModule(model, 0, "43125");
  EXPECT_EQ(model.slots[0].functionFlags, 0x03);
  EXPECT_FALSE(model.slots[0].hasChannelPanel());
}

TEST(DeviceModel, ResetClearsTotalsSoASecondIdentificationDoesNotDouble) {
  DeviceModel model = ModelWithSlots(1);
  IdentifyParallelModule(model, 0, 9);
  model.ResetSlots(1);
  model.InitialiseRecordsForConnect();
  // Without the reset in between, the second identification would leave 32 bytes and two list
  // entries. The reset also brings back the record defaults: DO error mode 255 and AO error mode
  // 1.
  IdentifyParallelModule(model, 0, 9);
  EXPECT_EQ(model.totals.analogInputBytes, 16);
  EXPECT_EQ(model.totals.inputSlotListCount, 1);
  EXPECT_EQ(model.slots[0].doErrorMode[7], 255);
  EXPECT_EQ(model.slots[0].aoErrorMode[0], 1);
}

TEST(DeviceModel, BaudTexts) {
  // Codes 3 and 7 give padded speed texts, 9 gives "Initial Mode", and 8 and 15 both fall to
  // "Error".
  EXPECT_EQ(BaudText(3), "  125   Kbps");
  EXPECT_EQ(BaudText(7), "1000   Kbps");
  EXPECT_EQ(BaudText(9), "Initial Mode");
  EXPECT_EQ(BaudText(8), "Error");
  EXPECT_EQ(BaudText(15), "Error");
}

}  // namespace
}  // namespace ntb
