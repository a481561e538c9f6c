/*
 * Tests for building the CANopen PDO tables from a device model. Digital bytes fill PDO 1 eight at
 * a time and then spill into PDO 5 and up. Analog channels take four per PDO in PDOs 2 to 4 and
 * then continue after the last digital PDO. Each analog channel uses two mapping cells: its own
 * entry and then 13. The PDO count never drops below four. Data with no PDO left are returned as
 * UnmappedChannels and turned into text by DescribeUnmapped. Models come from BuildModel or are
 * written by hand, setting only totals and slot lists.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "model_builders.h"
#include "ntb/canopen/pdo_definitions.h"

namespace ntb {
namespace {

using test::BuildModel;
using test::Empty;
using test::Parallel;
using test::Serial;
namespace Code = test::Code;

// Bit 31 set marks a PDO as not valid; the receive value also sets bit 30. PDOs 5 to 16 carry
// these unless data fill them.
constexpr std::uint32_t kTxInvalid = 0x80000000;
constexpr std::uint32_t kRxInvalid = 0xC0000000;

// Copies the fixed mapping array into a vector, so a whole PDO can be compared with one EXPECT_EQ
// and printed on failure.
std::vector<std::uint32_t> Mappings(const PdoDefinition& pdo) { return {pdo.mapping.begin(), pdo.mapping.end()}; }
std::vector<std::string> Cells(const PdoDefinition& pdo) {
  std::vector<std::string> cells;
  for (std::size_t k = 0; k < kMappingSlotsPerPdo; ++k) cells.push_back(MappingCellText(pdo, k));
  return cells;
}

// An unused PDO keeps its COB-ID, maps nothing, uses transmission type index 1, has zero inhibit
// time and event timer, and shows "s--c--" in all eight cells.
void ExpectEmpty(const PdoDefinition& pdo, std::uint32_t cobId, int index) {
  SCOPED_TRACE("PDO index " + std::to_string(index));
  EXPECT_EQ(pdo.cobId, cobId);
  EXPECT_EQ(pdo.mappedCount, 0);
  EXPECT_EQ(pdo.transmissionTypeIndex, 1);
  EXPECT_EQ(pdo.inhibitTime, 0);
  EXPECT_EQ(pdo.eventTimer, 0);
  EXPECT_EQ(Mappings(pdo), std::vector<std::uint32_t>(8, 0));
  EXPECT_EQ(Cells(pdo), std::vector<std::string>(8, "s--c--"));
}

// Transmit, node 5, 16 digital inputs in slot 0 and 8 analog inputs in slot 1.
TEST(PdoDefinitions, TransmitExampleWithDigitalAndAnalogInputs) {
  const DeviceModel model = BuildModel(5, 3, {Parallel(Code::DI4023), Parallel(Code::AI4012C)});
  PdoTables tables;
  // The unmapped list comes back from the call; the empty check means every channel found a PDO.
  const auto& unmapped = BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  EXPECT_TRUE(unmapped.empty());
  EXPECT_EQ(tables.transmitPdoCount, 4);
  const auto& tx = tables.transmitPdos;

  EXPECT_EQ(tx[0].cobId, 0x185u);
  EXPECT_EQ(tx[0].mappedCount, 2);
  // Each mapping is index, subindex and bit length in one word. 0x60000108 is object 6000h, sub 1,
  // 8 bits, which is digital byte 1.
  EXPECT_EQ(Mappings(tx[0]), (std::vector<std::uint32_t>{0x60000108, 0x60000208, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Cells(tx[0]), (std::vector<std::string>{"s 0c00~07", "s 0c08~15", "s--c--", "s--c--", "s--c--", "s--c--",
                                                    "s--c--", "s--c--"}));

  EXPECT_EQ(tx[1].cobId, 0x285u);
  EXPECT_EQ(tx[1].mappedCount, 8);
  // The analog channels of slot 1 are 16-bit entries of 6401h, each followed by a 13 cell, so
  // channels 1 to 4 fill all eight cells.
  EXPECT_EQ(Mappings(tx[1]),
            (std::vector<std::uint32_t>{0x64010110, 13, 0x64010210, 13, 0x64010310, 13, 0x64010410, 13}));
  EXPECT_EQ(Cells(tx[1]), (std::vector<std::string>{"s 1c 0", "s 1c 0", "s 1c 1", "s 1c 1", "s 1c 2", "s 1c 2",
                                                    "s 1c 3", "s 1c 3"}));

  EXPECT_EQ(tx[2].cobId, 0x385u);
  EXPECT_EQ(tx[2].mappedCount, 8);
  EXPECT_EQ(Mappings(tx[2]),
            (std::vector<std::uint32_t>{0x64010510, 13, 0x64010610, 13, 0x64010710, 13, 0x64010810, 13}));
  EXPECT_EQ(MappingCellText(tx[2], 7), "s 1c 7");

  // PDO 4 maps nothing but still holds a valid COB-ID, 0x180 + 0x300 + node 5, because the first
  // four PDOs always count.
  ExpectEmpty(tx[3], 0x485, 3);
  for (int p = 4; p < 16; ++p) ExpectEmpty(tx[p], kTxInvalid, p);
  // Transmission type index 1 names "255" for every record, whether used or not.
  for (const PdoDefinition& pdo : tx) EXPECT_EQ(tables.transmissionTypeNames[pdo.transmissionTypeIndex], "255");
  EXPECT_EQ(FormatCobIdHex(tx[0]), "185");
  EXPECT_EQ(FormatCobIdHex(tx[4]), "80000000");
}

TEST(PdoDefinitions, ReceiveDirectionOfTheSameModelIsEmptyWithReceiveCobIds) {
  const DeviceModel model = BuildModel(5, 3, {Parallel(Code::DI4023), Parallel(Code::AI4012C)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Receive, model, tables);
  EXPECT_EQ(tables.receivePdoCount, 4);
  const std::uint32_t expected[] = {0x205, 0x305, 0x405, 0x505};
  for (int p = 0; p < 4; ++p) ExpectEmpty(tables.receivePdos[p], expected[p], p);
  for (int p = 4; p < 16; ++p) ExpectEmpty(tables.receivePdos[p], kRxInvalid, p);
  EXPECT_EQ(FormatCobIdHex(tables.receivePdos[4]), "C0000000");
  // The transmit table is left alone by a receive build.
  EXPECT_EQ(tables.transmitPdoCount, 0);
}

TEST(PdoDefinitions, NoModulesGiveFourValidEmptyPdosPerDirection) {
  const DeviceModel model = BuildModel(7, 3, {Empty(), Empty()});
  const PdoTables tables = RebuildPdoTables(model);
  EXPECT_EQ(tables.receivePdoCount, 4);
  EXPECT_EQ(tables.transmitPdoCount, 4);
  for (int p = 0; p < 4; ++p) {
    // For node 7 the transmit COB-IDs step by 0x100 from 0x187 and the receive COB-IDs from 0x207.
    ExpectEmpty(tables.transmitPdos[p], 0x187u + 0x100u * static_cast<unsigned>(p), p);
    ExpectEmpty(tables.receivePdos[p], 0x207u + 0x100u * static_cast<unsigned>(p), p);
  }
  for (int p = 4; p < 16; ++p) {
    ExpectEmpty(tables.transmitPdos[p], kTxInvalid, p);
    ExpectEmpty(tables.receivePdos[p], kRxInvalid, p);
  }
  // Only the first two transmission type names are filled.
  EXPECT_EQ(tables.transmissionTypeNames, (std::array<std::string, 5>{"0", "255", "", "", ""}));
}

TEST(PdoDefinitions, EightDigitalBytesFillPdoOneWithoutAnExtraPdo) {
  const DeviceModel model = BuildModel(1, 3, {Parallel(Code::DI4016), Parallel(Code::DI4016)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  const PdoDefinition& pdo = tables.transmitPdos[0];
  EXPECT_EQ(pdo.mappedCount, 8);
  // Each further digital byte raises the subindex by one, which is 256 in the packed mapping word.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(pdo.mapping[i], 0x60000108 + 256 * i);
  EXPECT_EQ(Cells(pdo), (std::vector<std::string>{"s 0c00~07", "s 0c08~15", "s 0c16~23", "s 0c24~31", "s 1c00~07",
                                                   "s 1c08~15", "s 1c16~23", "s 1c24~31"}));
  EXPECT_EQ(tables.transmitPdoCount, 4);
  ExpectEmpty(tables.transmitPdos[4], kTxInvalid, 4);
}

TEST(PdoDefinitions, NinthDigitalByteOpensPdoFiveWithInvalidCobId) {
  const DeviceModel model = BuildModel(1, 3, {Parallel(Code::DI4016), Parallel(Code::DI4016), Parallel(Code::DI4025)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  // Two 32-channel modules give 8 bytes and fill PDO 1. The ninth byte, from slot 2, goes to PDO
  // 5, not to an analog PDO, and raises the count to 5.
  const PdoDefinition& pdo5 = tables.transmitPdos[4];
  EXPECT_EQ(pdo5.cobId, kTxInvalid);
  EXPECT_EQ(pdo5.mappedCount, 1);
  EXPECT_EQ(Mappings(pdo5), (std::vector<std::uint32_t>{0x60000908, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(MappingCellText(pdo5, 0), "s 2c00~07");
  EXPECT_EQ(MappingCellText(pdo5, 1), "s--c--");
  EXPECT_EQ(tables.transmitPdoCount, 5);
  // PDOs 2 to 4 stay empty with valid COB-IDs 0x281, 0x381 and 0x481.
  for (int p = 1; p < 4; ++p) ExpectEmpty(tables.transmitPdos[p], 0x181u + 0x100u * static_cast<unsigned>(p), p);
  for (int p = 5; p < 16; ++p) ExpectEmpty(tables.transmitPdos[p], kTxInvalid, p);
}

// Twenty digital bytes (five 32-channel modules) and sixteen analog channels:
// the digital data use PDOs 1, 5 and 6, the analog data PDOs 2 to 4 and then 7.
TEST(PdoDefinitions, ExtraDigitalPdosPushTheAnalogGroupsBehindThem) {
  const DeviceModel model =
      BuildModel(3, 3,
                 {Parallel(Code::DI4016), Parallel(Code::DI4016), Parallel(Code::DI4016), Parallel(Code::DI4016),
                  Parallel(Code::DI4016), Parallel(Code::AI4011H, 1), Empty(), Empty()});
  // Twenty digital bytes come from 5 × 4. The 32 analog bytes are 16 channels of 2 bytes each,
  // from mode 1 of the AI4011H.
  ASSERT_EQ(model.totals.digitalInputBytes, 20);
  ASSERT_EQ(model.totals.analogInputBytes, 32);
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  const auto& tx = tables.transmitPdos;
  EXPECT_EQ(tx[0].mappedCount, 8);
  EXPECT_EQ(tx[4].mappedCount, 8);
  EXPECT_EQ(tx[4].mapping[0], 0x60000908u);
  EXPECT_EQ(tx[5].cobId, kTxInvalid);
  EXPECT_EQ(tx[5].mappedCount, 4);
  EXPECT_EQ(Mappings(tx[5]), (std::vector<std::uint32_t>{0x60001108, 0x60001208, 0x60001308, 0x60001408, 0, 0, 0, 0}));
  EXPECT_EQ(MappingCellText(tx[5], 0), "s 4c00~07");
  EXPECT_EQ(tx[1].mapping[0], 0x64010110u);
  // Cell 6 of PDO 4 is analog channel 12 (subindex 0x0C), the last channel that fits in PDOs 2 to
  // 4. Channel 13 has to wait for PDO 7, after digital PDOs 5 and 6.
  EXPECT_EQ(tx[3].mapping[6], 0x64010C10u);
  EXPECT_EQ(tx[6].cobId, kTxInvalid);
  EXPECT_EQ(tx[6].mappedCount, 8);
  EXPECT_EQ(Mappings(tx[6]),
            (std::vector<std::uint32_t>{0x64010D10, 13, 0x64010E10, 13, 0x64010F10, 13, 0x64011010, 13}));
  EXPECT_EQ(MappingCellText(tx[6], 7), "s 5c 15");
  EXPECT_EQ(tables.transmitPdoCount, 7);
  for (int p = 7; p < 16; ++p) ExpectEmpty(tx[p], kTxInvalid, p);
}

TEST(PdoDefinitions, ThirteenthAnalogChannelOpensPdoFive) {
  const DeviceModel model = BuildModel(9, 3, {Parallel(Code::AI4011H, 1)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  const auto& tx = tables.transmitPdos;
  // With no digital data, PDO 1 is empty, yet the analog channels still start at PDO 2.
  ExpectEmpty(tx[0], 0x189, 0);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(tx[p].cobId, 0x189u + 0x100u * static_cast<unsigned>(p));
    EXPECT_EQ(tx[p].mappedCount, 8);
  }
  EXPECT_EQ(tx[4].cobId, kTxInvalid);
  EXPECT_EQ(tx[4].mapping[0], 0x64010D10u);
  // Cell texts number channels from 0 within the slot, while mapping subindexes count from 1
  // across the device: cell "s 0c 12" belongs to subindex 0x0D.
  EXPECT_EQ(Cells(tx[4]), (std::vector<std::string>{"s 0c 12", "s 0c 12", "s 0c 13", "s 0c 13", "s 0c 14", "s 0c 14",
                                                    "s 0c 15", "s 0c 15"}));
  EXPECT_EQ(tables.transmitPdoCount, 5);
}

TEST(PdoDefinitions, ChannelTextOfSmallAndTwelveChannelDigitalModules) {
  // A 4-channel module gives 00~03.
  const DeviceModel small = BuildModel(1, 3, {Parallel(Code::DIO4033)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Transmit, small, tables);
  EXPECT_EQ(MappingCellText(tables.transmitPdos[0], 0), "s 0c00~03");
  BuildPdoDefinitions(PdoDirection::Receive, small, tables);
  EXPECT_EQ(MappingCellText(tables.receivePdos[0], 0), "s 0c00~03");

  // No catalogue module has 12 channels; the list entry alone decides the text.
  DeviceModel twelve;
  twelve.ResetSlots(2);
  twelve.totals.digitalInputBytes = 2;
  // This entry stands for slot 1 with 12 channels in 2 bytes. The second byte shows only channels
  // 08 to 11, not a full 08 to 15.
  twelve.totals.inputSlotList[0] = {1, 0, 12, 2};
  twelve.totals.inputSlotListCount = 1;
  BuildPdoDefinitions(PdoDirection::Transmit, twelve, tables);
  EXPECT_EQ(MappingCellText(tables.transmitPdos[0], 0), "s 1c00~07");
  EXPECT_EQ(MappingCellText(tables.transmitPdos[0], 1), "s 1c08~11");
}

// The mixed module's list entries have kind 2; every entry written is counted
// and attributed to the 43104.
TEST(PdoDefinitions, MixedModuleDataAreMappedAndCounted) {
  // Identified as a serial module; the 43104 provides transmit and receive data of both kinds, as
  // the expectations below show.
  const DeviceModel model = BuildModel(4, 3, {Serial("43104")});
  const PdoTables tables = RebuildPdoTables(model);
  const auto& tx = tables.transmitPdos;
  EXPECT_EQ(tx[0].mappedCount, 1);
  EXPECT_EQ(tx[0].mapping[0], 0x60000108u);
  // Its single digital byte carries two channels, so the text reads 00~01.
  EXPECT_EQ(MappingCellText(tx[0], 0), "s 0c00~01");
  EXPECT_EQ(tx[1].mappedCount, 4);
  EXPECT_EQ(Mappings(tx[1]), (std::vector<std::uint32_t>{0x64010110, 13, 0x64010210, 13, 0, 0, 0, 0}));
  EXPECT_EQ(Cells(tx[1]), (std::vector<std::string>{"s 0c 0", "s 0c 0", "s 0c 1", "s 0c 1", "s--c--", "s--c--",
                                                    "s--c--", "s--c--"}));
  const auto& rx = tables.receivePdos;
  EXPECT_EQ(rx[0].mappedCount, 1);
  EXPECT_EQ(rx[0].mapping[0], 0x62000108u);
  EXPECT_EQ(MappingCellText(rx[0], 0), "s 0c00~01");
  EXPECT_EQ(rx[1].mappedCount, 2);
  EXPECT_EQ(Mappings(rx[1]), (std::vector<std::uint32_t>{0x64110110, 13, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(MappingCellText(rx[1], 1), "s 0c 0");
}

// The 43104's bytes come first; a module after it keeps its own slot number.
TEST(PdoDefinitions, ModuleAfterMixedModuleIsNotShiftedOntoItsData) {
  // The 43104 takes digital byte 1 and the DI4025 byte 2, which is still shown as slot 1.
  const DeviceModel model = BuildModel(4, 3, {Serial("43104"), Parallel(Code::DI4025)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  EXPECT_EQ(tables.transmitPdos[0].mappedCount, 2);
  EXPECT_EQ(MappingCellText(tables.transmitPdos[0], 0), "s 0c00~01");
  EXPECT_EQ(MappingCellText(tables.transmitPdos[0], 1), "s 1c00~07");
}

// The pulse module's output entry has the analog kind but carries no analog outputs.
TEST(PdoDefinitions, PulseModuleDoesNotClaimAnalogOutputChannels) {
  // Slot 0 must not be counted as owning the analog outputs, or the AO4013's four channels would
  // be shown under slot 0.
  const DeviceModel model = BuildModel(4, 3, {Parallel(Code::PWM4047), Parallel(Code::AO4013)});
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Receive, model, tables);
  const PdoDefinition& pdo2 = tables.receivePdos[1];
  EXPECT_EQ(pdo2.mappedCount, 8);
  EXPECT_EQ(Cells(pdo2), (std::vector<std::string>{"s 1c 0", "s 1c 0", "s 1c 1", "s 1c 1", "s 1c 2", "s 1c 2",
                                                   "s 1c 3", "s 1c 3"}));
  // The 4047's digital input byte is still a transmit digital byte of slot 0.
  BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  EXPECT_EQ(MappingCellText(tables.transmitPdos[0], 0), "s 0c00~07");
}

// Data whose module the slot lists do not name are still mapped and counted.
TEST(PdoDefinitions, EntriesWithoutOwnerAreMappedWithDashes) {
  // Totals are set with no slot list entries, so the bytes are mapped but no slot or channel can
  // be named for them.
  DeviceModel model;
  model.ResetSlots(1);
  model.totals.digitalOutputBytes = 2;
  model.totals.analogOutputBytes = 2;
  PdoTables tables;
  BuildPdoDefinitions(PdoDirection::Receive, model, tables);
  EXPECT_EQ(tables.receivePdos[0].mappedCount, 2);
  EXPECT_EQ(Mappings(tables.receivePdos[0]), (std::vector<std::uint32_t>{0x62000108, 0x62000208, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(MappingCellText(tables.receivePdos[0], 1), "s--c--");
  EXPECT_EQ(tables.receivePdos[1].mappedCount, 2);
  EXPECT_EQ(tables.receivePdos[1].mapping[0], 0x64110110u);
}

// The second model's bytes have no module in the slot lists, so nothing but a
// fresh start can set their mapping texts and count right.
TEST(PdoDefinitions, RebuildLeavesNothingOfTheEarlierBuild) {
  // The large build leaves 8 mapped bytes in PDO 1 and a PDO count of 5. The second build into the
  // same tables must clear both and every cell text, not only overwrite what the small model maps.
  const DeviceModel big = BuildModel(5, 3, {Parallel(Code::DO4018A), Parallel(Code::DO4030), Parallel(Code::DO4018A),
                                            Parallel(Code::AO4013)});
  DeviceModel small;
  small.ResetSlots(1);
  small.nodeId = 5;
  small.totals.digitalOutputBytes = 2;
  PdoTables reused;
  BuildPdoDefinitions(PdoDirection::Receive, big, reused);
  ASSERT_EQ(reused.receivePdos[0].mappedCount, 8);
  ASSERT_EQ(reused.receivePdoCount, 5);
  BuildPdoDefinitions(PdoDirection::Receive, small, reused);
  PdoTables fresh;
  BuildPdoDefinitions(PdoDirection::Receive, small, fresh);
  EXPECT_EQ(reused.receivePdoCount, 4);
  EXPECT_EQ(reused.receivePdos[0].mappedCount, 2);
  EXPECT_EQ(Mappings(reused.receivePdos[0]), (std::vector<std::uint32_t>{0x62000108, 0x62000208, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Cells(reused.receivePdos[0]), std::vector<std::string>(8, "s--c--"));
  for (std::size_t p = 0; p < kPdosPerDirection; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Mappings(reused.receivePdos[p]), Mappings(fresh.receivePdos[p]));
    EXPECT_EQ(Cells(reused.receivePdos[p]), Cells(fresh.receivePdos[p]));
    EXPECT_EQ(reused.receivePdos[p].mappedCount, fresh.receivePdos[p].mappedCount);
    EXPECT_EQ(reused.receivePdos[p].cobId, fresh.receivePdos[p].cobId);
  }
}

// Four 16-channel analog input modules: 60 channels fit into PDOs 2 to 16.
TEST(PdoDefinitions, AnalogChannelsBeyondSixteenPdosAreReported) {
  const DeviceModel model = BuildModel(
      2, 3, {Parallel(Code::AI4012H, 1), Parallel(Code::AI4012H, 1), Parallel(Code::AI4011H, 1), Parallel(Code::AI4011H, 1)});
  PdoTables tables;
  // 64 channels meet room for 60: PDOs 2 to 16 hold 15 × 4.
  const auto unmapped = BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  EXPECT_EQ(tables.transmitPdoCount, 16);
  const PdoDefinition& last = tables.transmitPdos[15];
  EXPECT_EQ(last.cobId, kTxInvalid);
  // Subindexes 0x39 to 0x3C are device channels 57 to 60. The last four, 12 to 15 of slot 3, have
  // no PDO.
  EXPECT_EQ(Mappings(last), (std::vector<std::uint32_t>{0x64013910, 13, 0x64013A10, 13, 0x64013B10, 13, 0x64013C10, 13}));
  EXPECT_EQ(MappingCellText(last, 6), "s 3c 11");
  ASSERT_EQ(unmapped, (std::vector<UnmappedChannels>{{PdoDirection::Transmit, ProcessDataKind::Analog, 3, 12, 15}}));
  EXPECT_EQ(DescribeUnmapped(unmapped[0]), "Slot 3 analog input channels 12 to 15 have no transmit PDO");
  // The same list is also kept in the tables for later reporting.
  EXPECT_EQ(tables.transmitUnmapped, unmapped);
  // The receive direction of the same device has nothing to report.
  EXPECT_TRUE(BuildPdoDefinitions(PdoDirection::Receive, model, tables).empty());
}

// Sixteen digital bytes take PDOs 1 and 5; the analog groups continue at PDO 6
// and run out after PDO 16, spanning two modules.
TEST(PdoDefinitions, OverflowBehindExtraDigitalPdosSpansModules) {
  const DeviceModel model = BuildModel(
      2, 3,
      {Parallel(Code::DI4016), Parallel(Code::DI4016), Parallel(Code::DI4016), Parallel(Code::DI4016),
       Parallel(Code::AI4012H, 1), Parallel(Code::AI4012H, 1), Parallel(Code::AI4012H, 1), Parallel(Code::AI4012H, 1)});
  PdoTables tables;
  const auto unmapped = BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  EXPECT_EQ(tables.transmitPdoCount, 16);
  // The digital bytes end in PDO 5, so the analog groups go on at PDO 6 with channel 13 (0x0D).
  // PDOs 2 to 4 and 6 to 16 hold 56 channels.
  EXPECT_EQ(tables.transmitPdos[4].mapping[7], 0x60001008u);
  EXPECT_EQ(tables.transmitPdos[5].mapping[0], 0x64010D10u);
  EXPECT_EQ(tables.transmitPdos[15].mapping[6], 0x64013810u);  // channel 56 of the device
  // Of 64 channels, 56 fit. Slot 7 holds device channels 49 to 64, so its channels 8 to 15 are
  // left over.
  ASSERT_EQ(unmapped, (std::vector<UnmappedChannels>{{PdoDirection::Transmit, ProcessDataKind::Analog, 7, 8, 15}}));
  EXPECT_EQ(DescribeUnmapped(unmapped[0]), "Slot 7 analog input channels 8 to 15 have no transmit PDO");
}

TEST(PdoDefinitions, DigitalBytesBeyondSixteenPdosAreReportedPerModule) {
  // 13 groups of 8 bytes fill PDOs 1 and 5 to 16; the rest has no room.
  DeviceModel model;
  model.ResetSlots(2);
  model.totals.digitalOutputBytes = 110;
  // Slot 0 owns bytes 1 to 100 and slot 1 owns bytes 101 to 110 (80 channels). Only 104 bytes fit,
  // so slot 1 keeps bytes 101 to 104, which are its channels 0 to 31.
  model.totals.outputSlotList[0] = {0, 0, 255, 100};
  model.totals.outputSlotList[1] = {1, 0, 80, 10};
  model.totals.outputSlotListCount = 2;
  model.totals.analogOutputBytes = 2;
  PdoTables tables;
  const auto unmapped = BuildPdoDefinitions(PdoDirection::Receive, model, tables);
  EXPECT_EQ(tables.receivePdoCount, 16);
  EXPECT_EQ(tables.receivePdos[15].mapping[7], 0x62006808u);  // byte 104
  EXPECT_EQ(tables.receivePdos[1].mapping[0], 0x64110110u);  // the analog channel still has PDO 2
  ASSERT_EQ(unmapped, (std::vector<UnmappedChannels>{{PdoDirection::Receive, ProcessDataKind::Digital, 1, 32, 79}}));
  EXPECT_EQ(DescribeUnmapped(unmapped[0]), "Slot 1 digital output channels 32 to 79 have no receive PDO");
}

TEST(PdoDefinitions, AnalogOverflowAfterFullDigitalPdosHasNoRoomAtAll) {
  DeviceModel model;
  model.ResetSlots(1);
  model.totals.digitalInputBytes = 104;  // PDOs 1 and 5 to 16
  // With every non-analog PDO taken by digital bytes, only PDOs 2 to 4 are left for analog
  // channels.
  model.totals.analogInputBytes = 30;    // 15 channels: 12 in PDOs 2 to 4, 3 left over
  PdoTables tables;
  const auto unmapped = BuildPdoDefinitions(PdoDirection::Transmit, model, tables);
  EXPECT_EQ(tables.transmitPdoCount, 16);
  EXPECT_EQ(tables.transmitPdos[3].mapping[6], 0x64010C10u);
  // With no owning slot, the channels are reported by device number counted from 1 (13 to 15), not
  // from 0 within a slot.
  ASSERT_EQ(unmapped, (std::vector<UnmappedChannels>{{PdoDirection::Transmit, ProcessDataKind::Analog, kNoSlot, 13, 15}}));
  EXPECT_EQ(DescribeUnmapped(unmapped[0]), "Analog input channels 13 to 15 have no transmit PDO");
}

// One parameter of the DescribeUnmapped table: the record and the exact text expected for it.
struct DescribeCase {
  UnmappedChannels unmapped;
  const char* text;
};

// Lets gtest print a failing case by its expected text rather than as raw bytes.
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.text; }

class DescribeUnmappedTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeUnmappedTest, SaysWhichDataHaveNoPdo) { EXPECT_EQ(DescribeUnmapped(GetParam().unmapped), GetParam().text); }

// The cases cover the singular and plural wording, both directions, and the slotless form that
// speaks of bytes, not channels. Each case is named from its text through test::CaseName.
INSTANTIATE_TEST_SUITE_P(
    Texts, DescribeUnmappedTest,
    ::testing::Values(
        DescribeCase{{PdoDirection::Transmit, ProcessDataKind::Analog, 2, 15, 15}, "Slot 2 analog input channel 15 has no transmit PDO"},
        DescribeCase{{PdoDirection::Receive, ProcessDataKind::Analog, 0, 4, 7}, "Slot 0 analog output channels 4 to 7 have no receive PDO"},
        DescribeCase{{PdoDirection::Transmit, ProcessDataKind::Digital, 1, 8, 15}, "Slot 1 digital input channels 8 to 15 have no transmit PDO"},
        DescribeCase{{PdoDirection::Receive, ProcessDataKind::Digital, kNoSlot, 105, 105}, "Digital output byte 105 has no receive PDO"},
        DescribeCase{{PdoDirection::Transmit, ProcessDataKind::Digital, kNoSlot, 105, 108}, "Digital input bytes 105 to 108 have no transmit PDO"}),
    [](const ::testing::TestParamInfo<DescribeCase>& p) { return test::CaseName(p.param.text); });

}  // namespace
}  // namespace ntb
