/*
 * Describes the I/O modules that can sit in a device's slots and books an identified module into a
 * DeviceModel. Parallel-bus modules are found by type code and channel mode, serial-bus modules by
 * the name they report. IdentifyParallelModule and IdentifySerialModule look up a row and pass it
 * to FillRecord, which copies it into the slot's record, appends the slot to the input and output
 * slot lists and adds the row's bytes to the model's totals. A module without a row is marked
 * unrecognised instead. ApplyChannelMode runs after identification, because it reads the type code
 * and the slot-list entry that identification left behind.
 */
#include "ntb/model/catalogue.h"

#include <algorithm>
#include <array>

#include "ntb/util/text.h"

namespace ntb {
namespace {

// A direction the module does not have: with present false, FillRecord adds no slot-list entry for
// it.
constexpr ListEntrySpec none{};
// A present list entry; kind, channels and units are copied as they are into the slot list that
// FillRecord appends to.
constexpr ListEntrySpec entry(std::uint8_t kind, std::uint8_t channels, std::uint8_t units) {
  return {true, kind, channels, units};
}

// Each helper sets only the counts it names and leaves every other field zero.
constexpr ProcessCounts di(std::uint8_t ch, std::uint8_t bytes) { return {.diChannels = ch, .diBytes = bytes}; }
constexpr ProcessCounts dout(std::uint8_t ch, std::uint8_t bytes) { return {.doChannels = ch, .doBytes = bytes}; }
constexpr ProcessCounts dio(std::uint8_t inCh, std::uint8_t inBytes, std::uint8_t outCh, std::uint8_t outBytes) {
  return {.diChannels = inCh, .diBytes = inBytes, .doChannels = outCh, .doBytes = outBytes};
}
// Analog modules take two bytes per channel, so ai(8) gives 16 bytes. CheckParallel and
// CheckSerial require this ratio; the cast is needed because 2 * ch is an int.
constexpr ProcessCounts ai(std::uint8_t ch) { return {.aiChannels = ch, .aiBytes = static_cast<std::uint8_t>(2 * ch)}; }
constexpr ProcessCounts ao(std::uint8_t ch) { return {.aoChannels = ch, .aoBytes = static_cast<std::uint8_t>(2 * ch)}; }

// Byte totals that a row adds to the model; each helper sets one or two fields and leaves the
// others zero.
constexpr ByteTotals addDi(std::uint8_t n) { return {.digitalInput = n}; }
constexpr ByteTotals addDo(std::uint8_t n) { return {.digitalOutput = n}; }
constexpr ByteTotals addDio(std::uint8_t in, std::uint8_t out) { return {.digitalInput = in, .digitalOutput = out}; }
constexpr ByteTotals addAi(std::uint8_t n) { return {.analogInput = n}; }
constexpr ByteTotals addAo(std::uint8_t n) { return {.analogOutput = n}; }

// A row with this mode matches any channel mode in FindParallelModule.
constexpr std::uint8_t kAny = kAnyChannelMode;

// clang-format off
constexpr std::array kParallel = std::to_array<ParallelModule>({
  // code mode  model      label    kind        flags ch  scope counts         input            output           totals
  {3,   0,    "4012H8",  "4012H", "AI(0x03)", 0x04, 8,  2, ai(8),           entry(1, 8, 8),   none,             addAi(16)},
  {3,   1,    "4012H16", "4012H", "AI(0x03)", 0x04, 16, 2, ai(16),          entry(1, 16, 16), none,             addAi(32)},
  {5,   kAny, "4013",    "4013",  "AO(0x02)", 0x08, 4,  2, ao(4),           none,             entry(1, 4, 4),   addAo(8)},
  {8,   0,    "4011H8",  "4011H", "AI(0x03)", 0x04, 8,  2, ai(8),           entry(1, 8, 8),   none,             addAi(16)},
  {8,   1,    "4011H16", "4011H", "AI(0x03)", 0x04, 16, 2, ai(16),          entry(1, 16, 16), none,             addAi(32)},
  {9,   kAny, "4012C",   "4012C", "AI(0x03)", 0x04, 8,  2, ai(8),           entry(1, 8, 8),   none,             addAi(16)},
  {16,  kAny, "4032",    "4032",  "DO(0x00)", 0x02, 6,  0, dout(6, 1),      none,             entry(0, 6, 1),   addDo(1)},
  {17,  kAny, "4038",    "4038",  "DO(0x00)", 0x02, 8,  0, dout(8, 1),      none,             entry(0, 8, 1),   addDo(1)},
  {18,  kAny, "4025",    "4025",  "DI(0x01)", 0x01, 8,  0, di(8, 1),        entry(0, 8, 1),   none,             addDi(1)},
  {19,  kAny, "4031",    "4031",  "DI(0x01)", 0x01, 8,  0, di(8, 1),        entry(0, 8, 1),   none,             addDi(1)},
  {20,  kAny, "4030",    "4030",  "DO(0x00)", 0x02, 16, 0, dout(16, 2),     none,             entry(0, 16, 2),  addDo(2)},
  {21,  kAny, "4027",    "4027",  "DO&DI",    0x03, 16, 0, dio(8, 1, 8, 1), entry(0, 8, 1),   entry(0, 8, 1),   addDio(1, 1)},
  {22,  kAny, "4028",    "4028",  "DO&DI",    0x03, 16, 0, dio(8, 1, 8, 1), entry(0, 8, 1),   entry(0, 8, 1),   addDio(1, 1)},
  {23,  kAny, "4023",    "4023",  "DI(0x01)", 0x01, 16, 0, di(16, 2),       entry(0, 16, 2),  none,             addDi(2)},
  {24,  kAny, "4026",    "4026",  "DI(0x01)", 0x01, 16, 0, di(16, 2),       entry(0, 16, 2),  none,             addDi(2)},
  {25,  kAny, "4034",    "4034",  "DO(0x00)", 0x02, 8,  0, dout(8, 1),      none,             entry(0, 8, 1),   addDo(1)},
  {26,  kAny, "4035",    "4035",  "DO(0x00)", 0x02, 8,  0, dout(8, 1),      none,             entry(0, 8, 1),   addDo(1)},
  {27,  kAny, "4036",    "4036",  "DO(0x00)", 0x02, 8,  0, dout(8, 1),      none,             entry(0, 8, 1),   addDo(1)},
  {28,  kAny, "4029",    "4029",  "DO(0x00)", 0x02, 16, 0, dout(16, 2),     none,             entry(0, 16, 2),  addDo(2)},
  {29,  kAny, "4033",    "4033",  "DO&DI",    0x03, 8,  0, dio(4, 1, 4, 1), entry(0, 4, 1),   entry(0, 4, 1),   addDio(1, 1)},
  // 4022: every channel is an input or an output; flags 0x10 only, all 16 counted both ways.
  {30,  kAny, "4022",    "4022",  "DO&DI",    0x10, 16, 2, dio(16, 2, 16, 2), entry(0, 16, 2), entry(0, 16, 2), addDio(2, 2)},
  {31,  kAny, "4039",    "4039",  "DO(0x00)", 0x02, 8,  0, dout(8, 1),      none,             entry(0, 8, 1),   addDo(1)},
  {39,  kAny, "4018A",   "4018A", "DO(0x00)", 0x02, 32, 0, dout(32, 4),     none,             entry(0, 32, 4),  addDo(4)},
  {44,  kAny, "4016",    "4016",  "DI(0x01)", 0x01, 32, 0, di(32, 4),       entry(0, 32, 4),  none,             addDi(4)},
  {45,  kAny, "4015",    "4015",  "DO(0x00)", 0x02, 16, 0, dout(16, 2),     none,             entry(0, 16, 2),  addDo(2)},
  {46,  kAny, "4019",    "4019",  "DO&DI",    0x03, 32, 0, dio(16, 2, 16, 2), entry(0, 16, 2), entry(0, 16, 2), addDio(2, 2)},
  {47,  kAny, "4018",    "4018",  "DO(0x00)", 0x02, 32, 0, dout(32, 4),     none,             entry(0, 32, 4),  addDo(4)},
  {55,  kAny, "4043",    "4043",  "DO&DI",    0x03, 16, 0, dio(8, 1, 8, 1), entry(0, 8, 1),   entry(0, 8, 1),   addDio(1, 1)},
  {72,  kAny, "4021",    "4021",  "DI(0x01)", 0x01, 8,  0, di(8, 1),        entry(0, 8, 1),   none,             addDi(1)},
  {97,  kAny, "4044",    "4044",  "Counter",  0x20, 8,  2, {.counterChannels = 8, .counterBytes = 32}, entry(2, 8, 8), none, {.counterInput = 32}},
  {98,  kAny, "4020",    "4020",  "DI(0x01)", 0x01, 16, 0, di(16, 2),       entry(0, 16, 2),  none,             addDi(2)},
  // 4047: the record counts only the pulse channels, but the module also has a digital input byte.
  {100, kAny, "4047",    "4047",  "PWM",      0x41, 8,  2, {.pulseChannels = 8, .pulseBytes = 8}, entry(0, 8, 1), entry(1, 8, 8), {.digitalInput = 1, .pulseOutput = 8}},
  {113, kAny, "4045",    "4045",  "Counter",  0x20, 8,  2, {.counterChannels = 8, .counterBytes = 32}, entry(2, 8, 8), none, {.counterInput = 32}},
});

// `name` is matched against the trimmed name the module reports, and `stored` becomes the record's
// model name. The two differ for the 43118 variants, which all store "43118".
constexpr std::array kSerial = std::to_array<SerialModule>({
  // name       stored    code kind           flags ch  scope counts   input             output          totals
  {"43101",   "43101",   1,  "AI&DO",       0x06, 8,  2, {.doChannels = 6, .doBytes = 1, .aiChannels = 8, .aiBytes = 16}, entry(1, 8, 8), entry(0, 6, 1), {.analogInput = 16, .digitalOutput = 1}},
  {"43102",   "43102",   2,  "AI(0x03)",    0x04, 4,  1, ai(4),   entry(1, 4, 4),   none,            addAi(8)},
  {"43103",   "43103",   3,  "AI(0x03)",    0x04, 7,  2, ai(7),   entry(1, 7, 7),   none,            addAi(14)},
  {"43103P",  "43103P",  3,  "AI(0x03)",    0x04, 7,  2, ai(7),   entry(1, 7, 7),   none,            addAi(14)},
  // 43104 is the mixed module: both list entries have kind 2.
  {"43104",   "43104",   4,  "DI/DO/AI/AO", 0x0F, 4,  1, {.diChannels = 2, .diBytes = 1, .doChannels = 2, .doBytes = 1, .aiChannels = 2, .aiBytes = 4, .aoChannels = 1, .aoBytes = 2}, entry(2, 2, 2), entry(2, 1, 1), {.analogInput = 4, .analogOutput = 2, .digitalInput = 1, .digitalOutput = 1}},
  {"43105",   "43105",   5,  "AI(0x03)",    0x04, 8,  1, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43105R",  "43105R",  5,  "AI(0x03)",    0x04, 8,  1, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43105RC", "43105RC", 5,  "AI(0x03)",    0x04, 8,  1, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43105A5", "43105A5", 5,  "AI(0x03)",    0x04, 8,  1, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43106",   "43106",   6,  "AI(0x03)",    0x04, 8,  1, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43106R",  "43106R",  6,  "AI(0x03)",    0x04, 8,  1, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43106Z",  "43106Z",  6,  "AI(0x03)",    0x04, 10, 2, ai(10),  entry(1, 10, 10), none,            addAi(20)},
  {"43107R",  "43107R",  7,  "AI(0x03)",    0x04, 8,  2, ai(8),   entry(1, 8, 8),   none,            addAi(16)},
  {"43108",   "43108",   8,  "AO(0x02)",    0x08, 2,  2, ao(2),   none,             entry(1, 2, 2),  addAo(4)},
  {"43109",   "43109",   9,  "AO(0x02)",    0x08, 4,  1, ao(4),   none,             entry(1, 4, 4),  addAo(8)},
  {"43109C",  "43109C",  9,  "AO(0x02)",    0x08, 4,  1, ao(4),   none,             entry(1, 4, 4),  addAo(8)},
  {"43110",   "43110",   10, "AO(0x02)",    0x08, 2,  1, ao(2),   none,             entry(1, 2, 2),  addAo(4)},
  {"43111",   "43111",   11, "AO(0x02)",    0x08, 8,  2, ao(8),   none,             entry(1, 8, 8),  addAo(16)},
  {"43111C",  "43111C",  11, "AO(0x02)",    0x08, 8,  2, ao(8),   none,             entry(1, 8, 8),  addAo(16)},
  {"43112",   "43112",   12, "DI(0x01)",    0x01, 32, 0, di(32, 4),   entry(0, 32, 4), none,         addDi(4)},
  {"43112P",  "43112P",  12, "DI(0x01)",    0x01, 32, 0, di(32, 4),   entry(0, 32, 4), none,         addDi(4)},
  {"43114",   "43114",   14, "DO(0x00)",    0x02, 32, 0, dout(32, 4), none,            entry(0, 32, 4), addDo(4)},
  {"43115",   "43115",   15, "DI(0x01)",    0x01, 16, 0, di(16, 2),   entry(0, 16, 2), none,         addDi(2)},
  {"43116",   "43116",   16, "DI(0x01)",    0x01, 16, 0, di(16, 2),   entry(0, 16, 2), none,         addDi(2)},
  {"43117",   "43117",   17, "DI(0x01)",    0x01, 8,  0, di(8, 1),    entry(0, 8, 1),  none,         addDi(1)},
  // All four 43118 variants keep the model name "43118".
  {"43118",   "43118",   18, "DI(0x01)",    0x01, 16, 0, di(16, 2),   entry(0, 16, 2), none,         addDi(2)},
  {"43118P",  "43118",   18, "DI(0x01)",    0x01, 16, 0, di(16, 2),   entry(0, 16, 2), none,         addDi(2)},
  {"43118A5", "43118",   18, "DI(0x01)",    0x01, 16, 0, di(16, 2),   entry(0, 16, 2), none,         addDi(2)},
  {"43118E5", "43118",   18, "DI(0x01)",    0x01, 16, 0, di(16, 2),   entry(0, 16, 2), none,         addDi(2)},
  {"43119",   "43119",   19, "DO&DI",       0x03, 16, 0, dio(8, 1, 8, 1), entry(0, 8, 1), entry(0, 8, 1), addDio(1, 1)},
  {"43120",   "43120",   20, "DO&DI",       0x03, 16, 0, dio(8, 1, 8, 1), entry(0, 8, 1), entry(0, 8, 1), addDio(1, 1)},
  {"43121",   "43121",   21, "DO(0x00)",    0x02, 16, 0, dout(16, 2), none,            entry(0, 16, 2), addDo(2)},
  {"43123",   "43123",   23, "DI(0x01)",    0x01, 8,  0, di(8, 1),    entry(0, 8, 1),  none,         addDi(1)},
  {"43124",   "43124",   24, "DI(0x01)",    0x01, 8,  0, di(8, 1),    entry(0, 8, 1),  none,         addDi(1)},
  {"43125",   "43125",   25, "DO&DI",       0x03, 8,  0, dio(4, 1, 4, 1), entry(0, 4, 1), entry(0, 4, 1), addDio(1, 1)},
  {"43126",   "43126",   26, "DO(0x00)",    0x02, 8,  0, dout(8, 1),  none,            entry(0, 8, 1), addDo(1)},
  {"43127",   "43127",   27, "DO(0x00)",    0x02, 8,  0, dout(8, 1),  none,            entry(0, 8, 1), addDo(1)},
  {"43128",   "43128",   28, "DO(0x00)",    0x02, 8,  0, dout(8, 1),  none,            entry(0, 8, 1), addDo(1)},
  {"43129",   "43129",   29, "DO(0x00)",    0x02, 8,  0, dout(8, 1),  none,            entry(0, 8, 1), addDo(1)},
  {"43130",   "43130",   30, "DO(0x00)",    0x02, 8,  0, dout(8, 1),  none,            entry(0, 8, 1), addDo(1)},
  // 43131: counter module with two digital outputs.
  {"43131",   "43131",   31, "AI&DO",       0x22, 2,  2, {.doChannels = 2, .doBytes = 1, .counterChannels = 2, .counterBytes = 8}, entry(2, 2, 2), entry(0, 2, 1), {.digitalOutput = 1, .counterInput = 8}},
});
// clang-format on

constexpr bool AnalogBytesAreTwicePerChannel(const ProcessCounts& c) {
  // The uint8_t fields are promoted to int before the multiplication, so 2 * channels cannot wrap
  // here.
  return c.aiBytes == 2 * c.aiChannels && c.aoBytes == 2 * c.aoChannels;
}

// Compares each pair of rows once. It rejects two rows with the same code and the same
// channelMode, and any repeated model name, so FindParallelModelName finds at most one row. Totals
// are not compared with counts here, so a parallel row may add bytes its counts do not show.
constexpr bool CheckParallel() {
  for (std::size_t i = 0; i < kParallel.size(); ++i) {
    if (!AnalogBytesAreTwicePerChannel(kParallel[i].counts)) return false;
    for (std::size_t j = i + 1; j < kParallel.size(); ++j) {
      if (kParallel[i].code == kParallel[j].code && kParallel[i].channelMode == kParallel[j].channelMode) return false;
      if (kParallel[i].modelName == kParallel[j].modelName) return false;
    }
  }
  return true;
}

// Every serial row's totals must equal its own byte counts, field by field. For example, 43101's
// 16 analog-input bytes and 1 digital-output byte must appear in both places.
constexpr bool CheckSerial() {
  for (std::size_t i = 0; i < kSerial.size(); ++i) {
    const auto& c = kSerial[i].counts;
    const auto& t = kSerial[i].totals;
    if (!AnalogBytesAreTwicePerChannel(c)) return false;
    // Serial-bus modules add exactly their own bytes.
    if (t.analogInput != c.aiBytes || t.analogOutput != c.aoBytes || t.digitalInput != c.diBytes ||
        t.digitalOutput != c.doBytes || t.counterInput != c.counterBytes || t.pulseOutput != c.pulseBytes)
      return false;
    // Names must be unique, so the row that FindSerialModule returns does not depend on the
    // table's order.
    for (std::size_t j = i + 1; j < kSerial.size(); ++j)
      if (kSerial[i].name == kSerial[j].name) return false;
  }
  return true;
}

// Evaluated at compile time: a row that breaks these rules stops the build rather than giving
// wrong totals at run time.
static_assert(CheckParallel(), "parallel-bus catalogue: duplicate code or analog byte count not twice the channels");
static_assert(CheckSerial(), "serial-bus catalogue: duplicate name, or totals not equal to the module's bytes");

// Serves both tables. It needs only the members they share, and the caller chooses which strings
// become the model name and the label.
template <typename Row>
void FillRecord(DeviceModel& model, std::uint8_t slot, const Row& row, std::string_view modelName,
                std::string_view label) {
  SlotRecord& rec = model.slots.at(slot);
  AccountingTotals& totals = model.totals;
  rec.label = std::string(label);
  rec.typeCode = row.code;
  rec.functionFlags = row.flags;
  // Scope 0 leaves the record's settingScope as it is. Both Identify functions set it to 0 first,
  // so a row with scope 0 ends up with 0.
  if (row.scope != 0) rec.settingScope = row.scope;
  rec.channelCount = row.channelCount;
  if (row.input.present) {
    // Appends at the current count and advances it; at() throws std::out_of_range once the list is
    // full. Nothing here removes an earlier entry for this slot, so identifying a slot twice lists
    // it twice.
    totals.inputSlotList.at(totals.inputSlotListCount++) = {slot, row.input.kind, row.input.channels, row.input.units};
  }
  if (row.output.present) {
    totals.outputSlotList.at(totals.outputSlotListCount++) = {slot, row.output.kind, row.output.channels,
                                                              row.output.units};
  }
  // The totals are uint8_t, so a sum above 255 wraps modulo 256.
  auto add = [](std::uint8_t& total, std::uint8_t value) { total = static_cast<std::uint8_t>(total + value); };
  add(totals.analogInputBytes, row.totals.analogInput);
  add(totals.analogOutputBytes, row.totals.analogOutput);
  add(totals.digitalInputBytes, row.totals.digitalInput);
  add(totals.digitalOutputBytes, row.totals.digitalOutput);
  add(totals.counterInputBytes, row.totals.counterInput);
  add(totals.pulseOutputBytes, row.totals.pulseOutput);
  // For a parallel row this is its model name, such as "4011H8"; for a serial row it is the stored
  // name.
  rec.modelName = std::string(modelName);
  const ProcessCounts& c = row.counts;
  rec.diChannels = c.diChannels;
  rec.diBytes = c.diBytes;
  rec.doChannels = c.doChannels;
  rec.doBytes = c.doBytes;
  rec.aiChannels = c.aiChannels;
  rec.aiBytes = c.aiBytes;
  rec.aoChannels = c.aoChannels;
  rec.aoBytes = c.aoBytes;
  rec.counterChannels = c.counterChannels;
  rec.counterBytes = c.counterBytes;
  rec.pulseChannels = c.pulseChannels;
  rec.pulseBytes = c.pulseBytes;
  rec.kindText = std::string(row.kindText);
}

// Clears what identification would have filled, but keeps the label, family, scope and channel
// mode. It adds no slot-list entry and no bytes to the totals.
void MarkUnrecognised(SlotRecord& rec) {
  rec.typeCode = kUnrecognisedType;
  rec.functionFlags = 0;
  rec.channelCount = 0;
  rec.diChannels = rec.diBytes = rec.doChannels = rec.doBytes = 0;
  rec.aiChannels = rec.aiBytes = rec.aoChannels = rec.aoBytes = 0;
  rec.counterChannels = rec.counterBytes = rec.pulseChannels = rec.pulseBytes = 0;
  rec.modelName.clear();
  rec.kindText.clear();
}

}  // namespace

// Views of the constexpr tables; they stay valid for the whole run of the program.
std::span<const ParallelModule> ParallelCatalogue() { return kParallel; }
std::span<const SerialModule> SerialCatalogue() { return kSerial; }

// Returns the first match in table order, or nullptr if nothing matches. For example, code 3 with
// mode 0 finds 4012H8, code 3 with mode 1 finds 4012H16, and code 16 matches its kAny row in
// either mode.
const ParallelModule* FindParallelModule(std::uint8_t typeCode, std::uint8_t channelMode) {
  const auto it = std::ranges::find_if(kParallel, [&](const ParallelModule& row) {
    return row.code == typeCode && (row.channelMode == kAnyChannelMode || row.channelMode == channelMode);
  });
  return it == kParallel.end() ? nullptr : &*it;
}

const ParallelModule* FindParallelModelName(std::string_view modelName) {
  // Compares the given name with each row's modelName member through a projection.
  const auto it = std::ranges::find(kParallel, modelName, &ParallelModule::modelName);
  return it == kParallel.end() ? nullptr : &*it;
}

const SerialModule* FindSerialModule(std::string_view name) {
  const auto it = std::ranges::find(kSerial, name, &SerialModule::name);
  return it == kSerial.end() ? nullptr : &*it;
}

// The record's channelMode must be set before this call, because it chooses between the 8-channel
// and 16-channel rows.
void IdentifyParallelModule(DeviceModel& model, std::uint8_t slot, std::uint8_t typeCode) {
  SlotRecord& rec = model.slots.at(slot);
  rec.family = ModuleFamily::Parallel;
  rec.settingScope = 0;
  // Any channel mode other than 0 selects the single-ended row.
  const std::uint8_t mode = rec.channelMode == 0 ? 0 : 1;
  if (const ParallelModule* row = FindParallelModule(typeCode, mode)) {
    FillRecord(model, slot, *row, row->modelName, row->label);
  } else {
    MarkUnrecognised(rec);
  }
}

// Example: a reported name of " 43118P " becomes "43118P" after TrimBlanks. That row gives the
// label "43118P" and the model name "43118".
void IdentifySerialModule(DeviceModel& model, std::uint8_t slot, std::string_view name) {
  SlotRecord& rec = model.slots.at(slot);
  rec.family = ModuleFamily::Serial;
  rec.settingScope = 0;
  const std::string_view trimmed = TrimBlanks(name);
  if (const SerialModule* row = FindSerialModule(trimmed)) {
    FillRecord(model, slot, *row, row->storedName, row->name);
  } else {
    MarkUnrecognised(rec);
  }
}

// Only parallel codes 3 and 8 have separate rows for each channel mode, so every other slot
// returns unchanged. The slot's input-list entry is looked up so it can be resized below.
void ApplyChannelMode(DeviceModel& model, std::uint8_t slot) {
  SlotRecord& rec = model.slots.at(slot);
  if (rec.family != ModuleFamily::Parallel || (rec.typeCode != 8 && rec.typeCode != 3)) return;
  AccountingTotals& totals = model.totals;
  SlotListEntry* listEntry = nullptr;
  for (std::size_t i = 0; i < totals.inputSlotListCount; ++i) {
    if (totals.inputSlotList[i].slot == slot) {
      listEntry = &totals.inputSlotList[i];
      break;
    }
  }
  const bool singleEnded = rec.channelMode != 0;
  const ParallelModule* row = FindParallelModule(rec.typeCode, singleEnded ? 1 : 0);
  // The 16-byte step is the 8 extra channels at two bytes each. Example: an 8-channel slot that
  // counted 16 bytes switches to single-ended, gains 16 bytes, and counts 32. A record that
  // already has the channel count of its mode changes nothing, so repeated calls do not count
  // twice.
  if (singleEnded && rec.channelCount == 8)
    totals.analogInputBytes = static_cast<std::uint8_t>(totals.analogInputBytes + 16);
  if (!singleEnded && rec.channelCount == 16)
    totals.analogInputBytes = static_cast<std::uint8_t>(totals.analogInputBytes - 16);
  // Codes 3 and 8 each have rows for modes 0 and 1, so row is not null here.
  rec.channelCount = row->channelCount;
  rec.modelName = std::string(row->modelName);
  // A slot without an input-list entry keeps its record and totals updated, but has no list entry
  // to resize.
  if (listEntry != nullptr) {
    listEntry->units = row->input.units;
    listEntry->channels = row->input.channels;
  }
  // The analog byte count follows the chosen row, for example 32 bytes for 16 channels.
  rec.aiChannels = row->counts.aiChannels;
  rec.aiBytes = row->counts.aiBytes;
}

}  // namespace ntb
