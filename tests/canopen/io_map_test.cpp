// The I/O map: where each channel is on the bus (object, PDO, COB-ID, byte
// and bit), which channels no enabled PDO carries and why, and the three
// texts it is written as.

#include "ntb/canopen/io_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "case_name.h"
#include "model_builders.h"

namespace ntb {
namespace {

namespace Code = test::Code;

// Builds the PDO tables from the model itself, so the map always matches the model it is given;
// the default boot parameters give no COB-ID, which leaves any PDO the tables disable still
// disabled.
IoMap MapOf(const DeviceModel& model, const BootUpParameters& boot = {}) {
  return BuildIoMap(model, RebuildPdoTables(model), boot);
}

// Direction is part of the key because a 4022 channel has both an input row and an output row. The
// function returns nullptr rather than failing, so each test can ASSERT_NE before it reads the
// entry.
const IoMapEntry* Find(const IoMap& map, int slot, int channel, IoDirection direction) {
  const auto it = std::ranges::find_if(map.entries, [&](const IoMapEntry& e) {
    return e.slot == slot && e.channel == channel && e.direction == direction;
  });
  return it == map.entries.end() ? nullptr : &*it;
}

// 16 digital inputs in slot 0, 8 analog inputs in slot 1, 4 analog outputs in slot 2.
DeviceModel Small() {
  // Node 5 is used, so every expected COB-ID below is a base plus 5. The trailing empty slot adds
  // no rows.
  return test::BuildModel(5, 3, {test::Parallel(Code::DI4023), test::Parallel(Code::AI4012H),
                                 test::Parallel(Code::AO4013), test::Empty()});
}

// Four 16-channel analog input modules: 64 channels, 60 of them in PDOs.
DeviceModel FourAnalog16() {
  const auto ai16 = test::Parallel(Code::AI4012H, 1);
  return test::BuildModel(5, 3, {ai16, ai16, ai16, ai16});
}

// Holds one expected location. The name becomes the test name through test::ByName, and the
// remaining fields are compared one for one with the found entry.
struct PlaceCase {
  std::string name;
  int slot;
  int channel;
  IoDirection direction;
  std::uint16_t index;
  int subIndex;
  int pdo;
  std::uint32_t cobId;
  int byteOffset;
  int bitOffset;
  int bitLength;
};
// Makes gtest print a failing case through test::PrintCase instead of as raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { test::PrintCase(c, os); }

class IoMapPlaceTest : public testing::TestWithParam<PlaceCase> {};

// Every case here must be carried by an enabled PDO, so pdoEnabled, the carrier and an empty note
// are checked for all of them.
TEST_P(IoMapPlaceTest, names_object_pdo_cob_id_byte_and_bit) {
  const PlaceCase& c = GetParam();
  const IoMap map = MapOf(Small());
  const IoMapEntry* e = Find(map, c.slot, c.channel, c.direction);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->index, c.index);
  EXPECT_EQ(e->subIndex, c.subIndex);
  EXPECT_EQ(e->pdoNumber, c.pdo);
  EXPECT_EQ(e->cobId, c.cobId);
  EXPECT_TRUE(e->pdoEnabled);
  EXPECT_EQ(e->carrier, IoCarrier::EnabledPdo);
  EXPECT_EQ(e->byteOffset, c.byteOffset);
  EXPECT_EQ(e->bitOffset, c.bitOffset);
  EXPECT_EQ(e->bitLength, c.bitLength);
  EXPECT_EQ(e->note, "");
}

// COB-IDs are the base plus node 5: TPDO 1 0x185, TPDO 2 0x285, TPDO 3 0x385, RPDO 2 0x305.
// Digital input 9 lands in sub 2 at byte 1, bit 1, because 8 inputs fill each byte. An 8-byte PDO
// holds four 16-bit analog values, so inputs 0 to 3 go to TPDO 2 and inputs 4 to 7 go to TPDO 3,
// with input 7 at bytes 6 and 7.
INSTANTIATE_TEST_SUITE_P(
    Channels, IoMapPlaceTest,
    testing::Values(
        PlaceCase{"digital input 0 is bit 0 of TPDO 1", 0, 0, IoDirection::Input, 0x6000, 1, 1, 0x185, 0, 0, 1},
        PlaceCase{"digital input 9 is bit 1 of byte 1 of TPDO 1", 0, 9, IoDirection::Input, 0x6000, 2, 1, 0x185, 1, 1,
                  1},
        PlaceCase{"analog input 0 is bytes 0 and 1 of TPDO 2", 1, 0, IoDirection::Input, 0x6401, 1, 2, 0x285, 0, 0,
                  16},
        PlaceCase{"analog input 7 is bytes 6 and 7 of TPDO 3", 1, 7, IoDirection::Input, 0x6401, 8, 3, 0x385, 6, 0,
                  16},
        PlaceCase{"analog output 3 is bytes 6 and 7 of RPDO 2", 2, 3, IoDirection::Output, 0x6411, 4, 2, 0x305, 6, 0,
                  16}),
    test::ByName{});

// Expects 28 rows. Inputs come first, so the front row is a digital input and the back row is the
// last 4013 output.
TEST(IoMapTest, has_one_row_per_channel_and_object_entry_inputs_first) {
  const IoMap map = MapOf(Small());
  EXPECT_EQ(map.nodeId, 5);
  EXPECT_EQ(map.product, "NTB-3460");
  ASSERT_EQ(map.entries.size(), 16u + 8u + 4u);
  EXPECT_EQ(map.entries.front().kind, "digital");
  EXPECT_EQ(map.entries.back().direction, IoDirection::Output);
  EXPECT_EQ(map.entries.back().module, "4013");
}

// The setting joins the code and its text. A digital input has no range, so its range is empty.
TEST(IoMapTest, gives_an_analog_channel_its_setting_and_range) {
  const IoMap map = MapOf(Small());
  const IoMapEntry* ai = Find(map, 1, 0, IoDirection::Input);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->setting, "0: -10.00 V ~ +10.00 V");
  EXPECT_EQ(ai->range, "-10 to 10");
  const IoMapEntry* di = Find(map, 0, 0, IoDirection::Input);
  ASSERT_NE(di, nullptr);
  EXPECT_EQ(di->range, "");
}

// In setting byte 0x0F, bits 0 to 3 are set. Channel 2 therefore reads "1: DI" on both of its
// rows, while channel 5 reads "0: DO". The output row sits in 6200h, RPDO 1, COB-ID 0x200 + 5.
TEST(IoMapTest, gives_each_4022_channel_an_input_and_an_output_row_with_its_direction) {
  DeviceModel model = test::BuildModel(5, 3, {test::Parallel(30)});
  model.slots[0].channelSetting[0] = 0x0F;  // channels 0 to 3 inputs
  const IoMap map = MapOf(model);
  const IoMapEntry* in = Find(map, 0, 2, IoDirection::Input);
  const IoMapEntry* out = Find(map, 0, 2, IoDirection::Output);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->setting, "1: DI");
  EXPECT_EQ(out->setting, "1: DI");
  EXPECT_EQ(Find(map, 0, 5, IoDirection::Output)->setting, "0: DO");
  EXPECT_EQ(out->index, 0x6200);
  EXPECT_EQ(out->pdoNumber, 1);
  EXPECT_EQ(out->cobId, 0x205u);
}

TEST(IoMapTest, says_a_channel_in_pdo_5_is_disabled_and_what_to_do) {
  // 4 × 16 inputs: channel 12 of the device opens TPDO 5.
  const IoMap map = MapOf(FourAnalog16());
  // TPDOs 2 to 4 carry device channels 0 to 11, four to a PDO. Channel 12 is therefore at byte 0
  // of TPDO 5, and its sub Dh is channel + 1. A COB-ID of 0x80000000 has bit 31 set, which in
  // CANopen marks the PDO as not valid.
  const IoMapEntry* e = Find(map, 0, 12, IoDirection::Input);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->pdoNumber, 5);
  EXPECT_EQ(e->cobId, 0x80000000u);
  EXPECT_FALSE(e->pdoEnabled);
  EXPECT_EQ(e->carrier, IoCarrier::DisabledPdo);
  EXPECT_EQ(e->byteOffset, 0);
  EXPECT_EQ(e->note,
            "transmit PDO 5 is disabled (COB-ID 0x80000000): give it a COB-ID in the DCF (ntbctl dcf --tpdo-cob-id "
            "5=ID) or have the master write one to 1804h sub 1 at boot; until then read 6401h sub Dh by SDO");
}

// A boot COB-ID for TPDO 5 replaces 0x80000000 and clears the note. Slot 1 channel 0 is device
// channel 16, and 16 / 4 + 2 gives TPDO 6, which stays disabled.
TEST(IoMapTest, a_cob_id_given_for_boot_enables_the_pdo) {
  BootUpParameters boot;
  boot.cobIds.push_back({PdoDirection::Transmit, 5, 0x1C5});
  const IoMap map = MapOf(FourAnalog16(), boot);
  const IoMapEntry* e = Find(map, 0, 12, IoDirection::Input);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cobId, 0x1C5u);
  EXPECT_TRUE(e->pdoEnabled);
  EXPECT_EQ(e->carrier, IoCarrier::EnabledPdo);
  EXPECT_EQ(e->note, "");
  EXPECT_EQ(Find(map, 1, 0, IoDirection::Input)->carrier, IoCarrier::DisabledPdo);  // TPDO 6 still is
}

// TPDOs 2 to 16 hold 15 × 4 = 60 channels, numbered 0 to 59. Slot 3 channel 12 is device channel
// 60, so it gets PDO 0, byte -1 and sub 3Dh (61). Only the 12 channels in TPDOs 2 to 4 are
// enabled.
TEST(IoMapTest, says_channels_beyond_the_16_pdos_are_sdo_only) {
  const IoMap map = MapOf(FourAnalog16());
  const IoMapEntry* e = Find(map, 3, 12, IoDirection::Input);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->subIndex, 0x3D);
  EXPECT_EQ(e->pdoNumber, 0);
  EXPECT_EQ(e->carrier, IoCarrier::NoPdo);
  EXPECT_EQ(e->byteOffset, -1);
  EXPECT_EQ(e->note, "the 16 transmit PDOs have no room for it: read 6401h sub 3Dh by SDO");
  const auto enabled = std::ranges::count_if(map.entries, [](const IoMapEntry& x) { return x.pdoEnabled; });
  EXPECT_EQ(enabled, 12);  // the 52 others are in PDOs 5 to 16 or in none
}

// Counter channel 2 is sub 3 of 3000h, 32 bits long, and reachable only by SDO. The pulse start
// lives in 3100h. The note names the object to use in place of a PDO.
TEST(IoMapTest, lists_counter_values_and_pulse_starts_as_sdo_only) {
  const IoMap map = MapOf(test::BuildModel(5, 3, {test::Parallel(Code::CNT4045), test::Parallel(Code::PWM4047)}));
  const IoMapEntry* counter = Find(map, 0, 2, IoDirection::Input);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->kind, "counter");
  EXPECT_EQ(counter->index, 0x3000);
  EXPECT_EQ(counter->subIndex, 3);
  EXPECT_EQ(counter->bitLength, 32);
  EXPECT_EQ(counter->carrier, IoCarrier::SdoOnly);
  EXPECT_EQ(counter->note, "counter values are in no PDO: read 3000h sub 3h by SDO");
  const IoMapEntry* pulse = Find(map, 1, 0, IoDirection::Output);
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(pulse->index, 0x3100);
  EXPECT_EQ(pulse->note, "pulse starts are in no PDO: write 3100h sub 1h by SDO");
  // The pulse module's digital input byte is in TPDO 1.
  const IoMapEntry* di = Find(map, 1, 0, IoDirection::Input);
  ASSERT_NE(di, nullptr);
  EXPECT_EQ(di->pdoNumber, 1);
}

// A note covers a run of neighbouring channels in one slot that share a reason, such as channels
// 12 to 15 with subs Dh to 10h. That gives 1 + 4 + 4 + 4 notes: slot 3 adds TPDOs 14, 15, 16 and
// one for no PDO. Small has every channel in an enabled PDO, so it gives none.
TEST(IoMapTest, notes_group_neighbouring_channels_with_one_reason) {
  const IoMap map = MapOf(FourAnalog16());
  const std::vector<std::string> notes = IoMapNotes(map);
  ASSERT_EQ(notes.size(), 13u);  // slot 0 PDO 5, slot 1 PDOs 6 to 9, ..., slot 3 PDOs 15, 16 and none
  EXPECT_EQ(notes.front(),
            "Slot 0 4012H16 analog inputs 12 to 15 (6401h sub Dh to 10h): transmit PDO 5 is disabled (COB-ID "
            "0x80000000): give it a COB-ID in the DCF (ntbctl dcf --tpdo-cob-id 5=ID) or have the master write one "
            "to 1804h sub 1 at boot; until then read 6401h sub Dh to 10h by SDO");
  EXPECT_EQ(notes.back(),
            "Slot 3 4012H16 analog inputs 12 to 15 (6401h sub 3Dh to 40h): the 16 transmit PDOs have no room for it: "
            "read 6401h sub 3Dh to 40h by SDO");
  EXPECT_EQ(IoMapNotes(MapOf(Small())), std::vector<std::string>{});
}

// Lines end in CRLF. The newline count is 1 header line plus 28 entries. A field holding a quote
// or a comma is wrapped in quotes, and each inner quote is doubled.
TEST(IoMapWriterTest, csv_has_a_header_and_one_quoted_line_per_entry) {
  const std::string csv = IoMapCsv(MapOf(Small()));
  EXPECT_TRUE(csv.starts_with("Slot,Module,Channel,Direction,Kind,Index,Sub-index,Object,PDO,COB-ID,Enabled,Byte,Bit,"
                              "Length,Setting,Range,Carried by,Note\r\n"));
  EXPECT_NE(csv.find("\r\n1,4012H8,7,input,analog,6401h,8h,Read Analogue Input 16-Bit,3,0x385,yes,6,0,16,"
                     "0: -10.00 V ~ +10.00 V,-10 to 10,PDO,\r\n"),
            std::string::npos);
  EXPECT_EQ(std::ranges::count(csv, '\n'), 1 + 16 + 8 + 4);
  DeviceModel odd = Small();
  odd.slots[2].modelName = "40\"13,b";
  EXPECT_NE(IoMapCsv(MapOf(odd)).find("\r\n2,\"40\"\"13,b\",3,output,"), std::string::npos);
}

// The channels array follows the entry order, so index 12 is slot 0 channel 12, the first channel
// in disabled TPDO 5. subIndex is written as decimal 13, and the carrier is written as text.
TEST(IoMapWriterTest, json_holds_every_entry_and_the_notes) {
  const IoMap map = MapOf(FourAnalog16());
  const nlohmann::json j = nlohmann::json::parse(IoMapJson(map));
  EXPECT_EQ(j["nodeId"], 5);
  ASSERT_EQ(j["channels"].size(), map.entries.size());
  const nlohmann::json& c = j["channels"][12];
  EXPECT_EQ(c["slot"], 0);
  EXPECT_EQ(c["channel"], 12);
  EXPECT_EQ(c["index"], 0x6401);
  EXPECT_EQ(c["subIndex"], 13);
  EXPECT_EQ(c["pdo"], 5);
  EXPECT_EQ(c["cobId"], 0x80000000u);
  EXPECT_EQ(c["pdoEnabled"], false);
  EXPECT_EQ(c["carrier"], "disabled PDO");
  EXPECT_EQ(j["notes"].size(), IoMapNotes(map).size());
}

// The raw "<b>" must appear nowhere in the page, which shows the model name was escaped. The row
// count is 1 header row plus 28 entries.
TEST(IoMapWriterTest, html_is_a_whole_page_with_escaped_text_and_one_row_per_entry) {
  DeviceModel model = Small();
  model.slots[1].modelName = "4012H8<b>";
  const std::string html = IoMapHtml(MapOf(model));
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
  EXPECT_NE(html.find("<title>I/O map of NTB-3460, node 5</title>"), std::string::npos);
  EXPECT_NE(html.find("<td>4012H8&lt;b&gt;</td>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("@page { size: A4 landscape"), std::string::npos);
  std::size_t rows = 0;
  for (std::size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) ++rows;
  EXPECT_EQ(rows, 1u + 16u + 8u + 4u);
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

// 64 channels minus the 12 carried by enabled TPDOs 2 to 4 leaves 52 rows marked class "off".
TEST(IoMapWriterTest, html_lists_the_notes_and_greys_their_rows) {
  const IoMap map = MapOf(FourAnalog16());
  const std::string html = IoMapHtml(map);
  EXPECT_NE(html.find("<h2>Channels no enabled PDO carries</h2>"), std::string::npos);
  EXPECT_NE(html.find("<li>Slot 3 4012H16 analog inputs 12 to 15"), std::string::npos);
  std::size_t grey = 0;
  for (std::size_t at = html.find("<tr class=\"off\">"); at != std::string::npos;
       at = html.find("<tr class=\"off\">", at + 1))
    ++grey;
  EXPECT_EQ(grey, 52u);
}

}  // namespace
}  // namespace ntb
