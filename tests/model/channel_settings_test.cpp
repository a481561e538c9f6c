/*
 * Tests the per-channel layer built on the catalogue. DeriveChannelRanges turns each raw
 * channelSetting byte into a range (low, span, current flag) or unpacks counter and pulse flag
 * bits, using the code table that RangeOfCode exposes. SetDefaultChannelSettings fills a module's
 * default entries. InitOutputParameters and StoredOutputParametersFit work on the output
 * parameters held both in a slot record and in the output and pulse image regions. Every module is
 * made through Fixture, which identifies it as a connect would, so channel counts and flags come
 * from the catalogue rather than being set by hand.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "ntb/model/catalogue.h"
#include "ntb/model/channel_settings.h"

namespace ntb {
namespace {

// Holds a model of four slots by default and two 128-byte image regions. image() hands out both
// regions by pointer, so the Fixture must outlive any OutputImage taken from it.
struct Fixture {
  DeviceModel model;
  ImageRegion output = ImageRegion::Create(1, 0, 128);
  ImageRegion pulse = ImageRegion::Create(5, 0, 128);
  OutputImage image() { return {&output, &pulse}; }

  explicit Fixture(std::uint8_t slots = 4) {
    model.ResetSlots(slots);
    model.InitialiseRecordsForConnect();
  }
  // Returns a reference into model.slots, which stays valid only while the slot vector is not
  // resized.
  SlotRecord& parallel(std::uint8_t slot, std::uint8_t code) {
    IdentifyParallelModule(model, slot, code);
    return model.slots[slot];
  }
  SlotRecord& serial(std::uint8_t slot, const char* name) {
    IdentifySerialModule(model, slot, name);
    return model.slots[slot];
  }
};

// For counter code 97, bit 7 of a setting becomes counterXor, bits 4–6 feed the filter and
// frequency-mode fields, and the low nibble stays as the setting: 0x83 gives 3 and xor 1, while
// 0xFF gives 0x0F with filter 1 and mode 3. The flags are then cleared from the byte, so a second
// call finds 3 and sets xor back to 0.
TEST(DeriveChannelRanges, CounterFlagsAreUnpackedOnceThenCleared) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 97);
  rec.channelSetting.fill(0x83);
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.channelSetting[0], 3);
  EXPECT_EQ(rec.counterXor[0], 1);
  EXPECT_EQ(rec.counterFilterOn[0], 0);
  EXPECT_EQ(rec.counterFrequencyMode[0], 0);
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.counterXor[0], 0);

  rec.channelSetting[1] = 0xFF;
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.channelSetting[1], 0x0F);
  EXPECT_EQ(rec.counterXor[1], 1);
  EXPECT_EQ(rec.counterFilterOn[1], 1);
  EXPECT_EQ(rec.counterFrequencyMode[1], 3);
}

// For pulse code 100, bits 7 and 6 become the two pulse flags and bits 5 and 4 are dropped: 0x20
// becomes 0 with no flags, and 0xC1 becomes 1 with both flags set.
TEST(DeriveChannelRanges, PulseModeDropsBitsFiveAndFour) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 100);
  rec.channelSetting[0] = 0x20;
  rec.channelSetting[1] = 0xC1;
  DeriveChannelRanges(rec);
  EXPECT_EQ(rec.channelSetting[0], 0);
  EXPECT_EQ(rec.pulseFlagA[0], 0);
  EXPECT_EQ(rec.pulseFlagB[0], 0);
  EXPECT_EQ(rec.channelSetting[1], 1);
  EXPECT_EQ(rec.pulseFlagA[1], 1);
  EXPECT_EQ(rec.pulseFlagB[1], 1);
}

// DeriveChannelRanges on the modules of a row: each goes into the next slot,
// in its channel mode, with its default settings and then the given entries;
// channels first to last must then show the expected setting and range (a
// field left out is not looked at).
struct ExpectedRange {
  // Channels first to last inclusive. Each empty optional skips that one check.
  int first, last;
  std::optional<std::uint8_t> setting;
  std::optional<float> low, span;
  std::optional<bool> current;
};
struct RangeModule {
  // A non-null serial name wins over `code`. The order of use is channelMode, then identification,
  // then the defaults, then the `settings` entries, each overwriting the one before.
  const char* serial = nullptr;  // nullptr: the parallel module with `code`
  std::uint8_t code = 0;
  std::optional<std::uint8_t> channelMode = {};
  bool defaults = false;
  std::vector<std::pair<int, std::uint8_t>> settings = {};  // entry, value
  std::vector<ExpectedRange> expected = {};
};
struct DerivedRangeCase {
  const char* name;
  std::uint8_t slots;
  std::vector<RangeModule> modules;
};
void PrintTo(const DerivedRangeCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class DerivedRanges : public ::testing::TestWithParam<DerivedRangeCase> {};
TEST_P(DerivedRanges, FollowTheChannelSettings) {
  const DerivedRangeCase& c = GetParam();
  Fixture f(c.slots);
  // The slot index is also the module's index in the list, so `slots` must be at least the number
  // of modules.
  for (std::uint8_t slot = 0; slot < c.modules.size(); ++slot) {
    const RangeModule& m = c.modules[slot];
    if (m.channelMode) f.model.slots[slot].channelMode = *m.channelMode;
    SlotRecord& rec = m.serial != nullptr ? f.serial(slot, m.serial) : f.parallel(slot, m.code);
    if (m.defaults) SetDefaultChannelSettings(rec);
    for (const auto& [entry, value] : m.settings) rec.channelSetting[entry] = value;
    DeriveChannelRanges(rec);
    for (const ExpectedRange& e : m.expected) {
      for (int ch = e.first; ch <= e.last; ++ch) {
        SCOPED_TRACE("slot " + std::to_string(slot) + " channel " + std::to_string(ch));
        if (e.setting) {
          EXPECT_EQ(rec.channelSetting[ch], *e.setting);
        }
        if (e.low) {
          EXPECT_FLOAT_EQ(rec.rangeLow[ch], *e.low);
        }
        if (e.span) {
          EXPECT_FLOAT_EQ(rec.rangeSpan[ch], *e.span);
        }
        if (e.current) {
          EXPECT_EQ(rec.rangeIsCurrent[ch], *e.current ? 1 : 0);
        }
      }
    }
  }
}
// 43105RC defaults 0x0D on channels 0–7, giving low −20, span 40 as current, and 43106Z defaults
// 0x05 on its ten channels, giving −2.5/5, leaving entry 10 at 0. Code 3 in mode 1 with entry 15
// set to 4 turns only channel 15 into current −20/40. Output tables differ from RangeOfCode: on
// code 5, setting 7 gives 0/20 current, though RangeOfCode(0x07) gives 4/16.
INSTANTIATE_TEST_SUITE_P(
    Modules, DerivedRanges,
    ::testing::Values(
        DerivedRangeCase{"serial_defaults_give_their_ranges", 4,
                         {RangeModule{.serial = "43105RC",
                                      .defaults = true,
                                      .expected = {{0, 7, 0x0D, -20, 40, true}}},
                          RangeModule{.serial = "43106Z",
                                      .defaults = true,
                                      .expected = {{0, 9, 0x05, -2.5f, 5, {}}, {10, 10, 0, {}, {}, {}}}}}},
        DerivedRangeCase{"switchable_input_current_range_on_one_channel", 1,
                         {RangeModule{.code = 3,
                                      .channelMode = 1,
                                      .defaults = true,
                                      .settings = {{15, 4}},
                                      .expected = {{14, 14, {}, -10, {}, false}, {15, 15, {}, -20, 40, true}}}}},
        DerivedRangeCase{"analog_output_tables", 4,
                         {RangeModule{.code = 5,
                                      .settings = {{0, 0}, {1, 7}},
                                      .expected = {{0, 0, {}, -10, {}, false}, {1, 1, {}, 0, 20, true}}},
                          RangeModule{.serial = "43108",
                                      .settings = {{0, 1}, {1, 2}},
                                      .expected = {{0, 0, {}, 4, 16, true}, {1, 1, {}, {}, 10, false}}}}}),
    test::ByName());

struct RangeCase {
  std::uint8_t code;
  float low, span;
  bool current;
};
// Two upper-case hex digits, e.g. 0x1A gives "code_1A". The result serves both as the printed
// value and as the test name, so every code in the table needs its own name.
std::string CodeName(std::uint8_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("code_") + kHex[code >> 4] + kHex[code & 0xF];
}
void PrintTo(const RangeCase& c, std::ostream* os) { *os << CodeName(c.code); }

class RangeCodes : public ::testing::TestWithParam<RangeCase> {};
TEST_P(RangeCodes, Table) {
  const RangeCase& c = GetParam();
  const ChannelRange r = RangeOfCode(c.code);
  EXPECT_FLOAT_EQ(r.low, c.low);
  EXPECT_FLOAT_EQ(r.span, c.span);
  EXPECT_EQ(r.current, c.current);
}
// 0x1D and 0xFF both give a zero range that is not current, so those settings show no usable
// range.
INSTANTIATE_TEST_SUITE_P(Codes, RangeCodes,
                         ::testing::Values(RangeCase{0x00, -15, 30, false}, RangeCase{0x07, 4, 16, true},
                                           RangeCase{0x0F, -270, 1642, false}, RangeCase{0x1A, 0, 20, true},
                                           RangeCase{0x30, 0, 20, true}, RangeCase{0x74, -50, 200, false},
                                           RangeCase{0x83, -60, 240, false}, RangeCase{0x1D, 0, 0, false},
                                           RangeCase{0xFF, 0, 0, false}),
                         [](const ::testing::TestParamInfo<RangeCase>& p) { return CodeName(p.param.code); });

TEST(DeriveChannelRanges, DigitalModulesKeepTheirRangeFields) {
  Fixture f;
  // DeriveChannelRanges leaves a digital module's range fields as they are, so the hand-set 7
  // survives.
  SlotRecord& rec = f.parallel(0, 20);
  rec.rangeLow[0] = 7;
  DeriveChannelRanges(rec);
  EXPECT_FLOAT_EQ(rec.rangeLow[0], 7);
}

struct DefaultCase {
  const char* model;
  int first, last;
  std::uint8_t value;
};
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.model; }

class SerialDefaults : public ::testing::TestWithParam<DefaultCase> {};
TEST_P(SerialDefaults, WriteTheirEntriesOnly) {
  const DefaultCase& c = GetParam();
  SlotRecord rec;
  rec.family = ModuleFamily::Serial;
  rec.modelName = c.model;
  // 0xEE marks untouched entries. Each model must write its value into entries first to last only
  // and keep 0xEE in the rest of 0–16: 43103P writes 0x20 into entries 0–6 and leaves entry 7 at
  // 0xEE.
  rec.channelSetting.fill(0xEE);
  SetDefaultChannelSettings(rec);
  for (int i = 0; i < 17; ++i) {
    const std::uint8_t expected = (i >= c.first && i <= c.last) ? c.value : 0xEE;
    EXPECT_EQ(rec.channelSetting[i], expected) << c.model << " entry " << i;
  }
}
INSTANTIATE_TEST_SUITE_P(Models, SerialDefaults,
                         ::testing::Values(DefaultCase{"43101", 0, 7, 0x60}, DefaultCase{"43103P", 0, 6, 0x20},
                                           DefaultCase{"43105A5", 0, 7, 0x1B}, DefaultCase{"43108", 0, 1, 0x02},
                                           DefaultCase{"43109", 0, 3, 0x33}, DefaultCase{"43131", 0, 3, 0x50},
                                           DefaultCase{"43111", 0, 15, 0x40}, DefaultCase{"43125", 0, 15, 0x40}),
                         [](const ::testing::TestParamInfo<DefaultCase>& p) { return test::CaseName(p.param.model); });

// The family is left at its default here, and the model name alone picks the defaults: entries 0–1
// get 5 and entries 2–3 get 0.
TEST(SetDefaultChannelSettings, MixedModuleHasTwoGroups) {
  SlotRecord rec;
  rec.modelName = "43104";
  SetDefaultChannelSettings(rec);
  EXPECT_EQ(rec.channelSetting[0], 5);
  EXPECT_EQ(rec.channelSetting[1], 5);
  EXPECT_EQ(rec.channelSetting[2], 0);
  EXPECT_EQ(rec.channelSetting[3], 0);
}

TEST(SetDefaultChannelSettings, ParallelModules) {
  Fixture f;
  // 32 digital channels take 4 setting bytes, so the default 0x40 reaches entry 3 and entry 4
  // keeps the 0 set just before. The counter module (113) and the pulse module (100) get defaults
  // on entry 7 as well, and the pulse module also gets pulseLong 100.
  SlotRecord& dig = f.parallel(0, 44);  // 32 channels: 4 bytes
  dig.channelSetting.fill(0);
  SetDefaultChannelSettings(dig);
  EXPECT_EQ(dig.channelSetting[3], 0x40);
  EXPECT_EQ(dig.channelSetting[4], 0);
  SlotRecord& cnt = f.parallel(1, 113);
  SetDefaultChannelSettings(cnt);
  EXPECT_EQ(cnt.channelSetting[7], 3);
  SlotRecord& pwm = f.parallel(2, 100);
  SetDefaultChannelSettings(pwm);
  EXPECT_EQ(pwm.channelSetting[7], 1);
  EXPECT_EQ(pwm.pulseLong[7], 100);
}

TEST(InitOutputParameters, DigitalDefaultsWithoutTouchingImageOffline) {
  Fixture f;
  SlotRecord& rec = f.parallel(0, 20);
  rec.doErrorMode.fill(0);
  rec.doErrorValue.fill(9);
  // Defaults changes only the record. The 4030's 16 outputs take two error-mode bytes, so entries
  // 0 and 1 become 255 while entry 2 keeps 0, and every image byte stays 0.
  InitOutputParameters(rec, 0, OutputParameters::Defaults, f.image());
  EXPECT_EQ(rec.doErrorMode[0], 255);
  EXPECT_EQ(rec.doErrorMode[1], 255);
  EXPECT_EQ(rec.doErrorMode[2], 0);
  EXPECT_EQ(rec.doErrorValue[1], 0);
  for (auto b : f.output.bytes) EXPECT_EQ(b, 0);
}

TEST(InitOutputParameters, OnlineDefaultsAreWrittenMostSignificantByteFirst) {
  Fixture f;
  SlotRecord& cnt = f.parallel(1, 97);
  // In these tests each slot's area starts at slot × 32. Counter slot 1 writes 01 4A 00 01 at
  // bytes 32–35, with the high byte first.
  InitOutputParameters(cnt, 1, OutputParameters::DefaultsIntoImage, f.image());
  EXPECT_EQ(f.output.bytes[32], 0x01);
  EXPECT_EQ(f.output.bytes[33], 0x4A);
  EXPECT_EQ(f.output.bytes[34], 0x00);
  EXPECT_EQ(f.output.bytes[35], 0x01);
  SlotRecord& pwm = f.parallel(2, 100);
  // Pulse slot 2 starts at byte 64 of both regions. Pulse byte 67 holds 0x64, the 100 pulseLong
  // default, and the output region holds words 500 and 1 at bytes 64 and 66.
  InitOutputParameters(pwm, 2, OutputParameters::DefaultsIntoImage, f.image());
  EXPECT_EQ(f.pulse.bytes[64], 0);
  EXPECT_EQ(f.pulse.bytes[67], 0x64);
  EXPECT_EQ(f.output.ReadBigEndian16(64), 500);
  EXPECT_EQ(f.output.ReadBigEndian16(66), 1);
}

TEST(InitOutputParameters, RestoresAnalogOutputErrorBehaviour) {
  Fixture f;
  SlotRecord& rec = f.parallel(1, 5);
  // Three bytes per analog output channel: the mode, then a big-endian 16-bit value. Channel 0
  // reads mode 1 and value 0x1234, and channel 1 reads mode 0 and value 5.
  const std::uint8_t stored[] = {1, 0x12, 0x34, 0, 0, 5};
  std::copy(std::begin(stored), std::end(stored), f.output.bytes.begin() + 32);
  InitOutputParameters(rec, 1, OutputParameters::RestoreFromImage, f.image());
  EXPECT_EQ(rec.aoErrorMode[0], 1);
  EXPECT_EQ(rec.aoErrorValue[0], 0x1234);
  EXPECT_EQ(rec.aoErrorMode[1], 0);
  EXPECT_EQ(rec.aoErrorValue[1], 5);
}

TEST(InitOutputParameters, SerialCounterModuleSetsOnlyItsDigitalOutputByte) {
  Fixture f;
  SlotRecord& rec = f.serial(0, "43131");
  rec.counterUpdateTime.fill(7);
  // The serial counter in slot 0 sets only its DO error mode and output byte 24 to 255.
  // counterUpdateTime keeps 7 and byte 0 stays 0.
  InitOutputParameters(rec, 0, OutputParameters::DefaultsIntoImage, f.image());
  EXPECT_EQ(rec.doErrorMode[0], 255);
  EXPECT_EQ(rec.counterUpdateTime[0], 7);
  EXPECT_EQ(f.output.bytes[24], 255);
  EXPECT_EQ(f.output.bytes[0], 0);
}

TEST(StoredOutputParametersFit, RejectsValuesThatDoNotFitTheirFields) {
  Fixture f;
  SlotRecord& cnt = f.parallel(0, 97);
  SlotRecord& pwm = f.parallel(1, 100);
  // An all-zero image fits. Byte 4 × 7 + 2 is counter 7's filter width (four bytes per counter),
  // and 0x80 there does not fit.
  EXPECT_TRUE(StoredOutputParametersFit(cnt, 0, f.output, f.pulse));
  f.output.bytes[4 * 7 + 2] = 0x80;  // filter width of counter 7
  EXPECT_FALSE(StoredOutputParametersFit(cnt, 0, f.output, f.pulse));

  EXPECT_TRUE(StoredOutputParametersFit(pwm, 1, f.output, f.pulse));
  f.pulse.bytes[32 + 4] = 0x80;  // pulse long of channel 1
  EXPECT_FALSE(StoredOutputParametersFit(pwm, 1, f.output, f.pulse));
  // Setting the pulse byte back to 0x7F means the next failure can come only from the 0x90 in word
  // A.
  f.pulse.bytes[32 + 4] = 0x7F;
  f.output.bytes[32] = 0x90;  // pulse word A of channel 0
  EXPECT_FALSE(StoredOutputParametersFit(pwm, 1, f.output, f.pulse));

  // Analog output error values use the full 16 bits.
  SlotRecord& ao = f.parallel(2, 5);
  // By the layout in the restore test, byte 65 is the high byte of slot 2's first error value, and
  // 0xFF there still fits.
  f.output.bytes[64 + 1] = 0xFF;
  EXPECT_TRUE(StoredOutputParametersFit(ao, 2, f.output, f.pulse));
}

}  // namespace
}  // namespace ntb
