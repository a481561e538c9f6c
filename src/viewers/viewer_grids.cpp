/*
 * Builds the texts of the object dictionary and slot module viewers from a DeviceModel.
 * BuildObjectGrid picks one tab builder. The builder sets the column widths, has a GridWriter
 * frame the heading rows from the accounting totals, then walks the slots in use. It writes each
 * channel into the next free sub-index row of its column, keeping one running counter per column,
 * so each module's entries follow those of the module before it. AoErrorPhysicalValue scales raw
 * analog error values per model, and AoErrorValueText adds the unit. BuildModuleGrid lists each
 * slot's name and channel counts.
 */
#include "ntb/viewers/viewer_grids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "ntb/util/text.h"

namespace ntb {
namespace {

// Digital entries and pulse Start Sync cells are grouped eight channels to a row.
constexpr int kChannelsPerGroup = 8;
// Rows 0 to 2 are the frame, so the zero-based entry n lands on row n + 3.
constexpr std::size_t kFirstEntryRow = 3;  // sub-index 1
// "S_0" + ten blanks + "0": the Start Sync cell of a pulse module.
constexpr std::string_view kStartSyncGap = "          ";

// Nearest whole number, ties to the even one (3.5 -> 4, 2.5 -> 2).
int RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double rest = value - lower;
  if (rest > 0.5) return static_cast<int>(lower) + 1;
  if (rest < 0.5) return static_cast<int>(lower);
  // An exact half goes to the even neighbour: 2.5 floors to 2, which is even, giving 2; 3.5 floors
  // to odd 3, giving 4; -2.5 floors to -3, giving -2.
  return static_cast<int>(std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1);
}

// Slot 2 with model "4013" and channel part "_AO 1" gives "S_2 4013_AO 1"; the channel part
// follows the model name without a space.
std::string Label(std::size_t slot, const SlotRecord& rec, std::string_view channelPart) {
  return "S_" + Dec(static_cast<std::int64_t>(slot)) + " " + rec.modelName + std::string(channelPart);
}

// Digital input channels the module puts into object 0x6000. A pulse module
// (4047) has a digital input byte that its record does not count as input
// channels; the input slot list holds it as a digital entry, which gives its
// channel count, so its byte gets its label and the following modules keep
// their sub-indices.
int DigitalInputChannelsOf(const DeviceModel& model, std::size_t slot) {
  const SlotRecord& rec = model.slots[slot];
  // A module with counted digital inputs uses that count; only a module without one searches the
  // input slot list.
  if (rec.diChannels > 0) return rec.diChannels;
  const AccountingTotals& t = model.totals;
  // The loop stops at the smaller of the recorded count and the list's actual size.
  const std::size_t count = std::min<std::size_t>(t.inputSlotListCount, t.inputSlotList.size());
  for (std::size_t n = 0; n < count; ++n) {
    const SlotListEntry& e = t.inputSlotList[n];
    // Kind 0 marks a digital entry. The first such entry for this slot gives the count; with no
    // entry the module adds no rows.
    if (e.slot == slot && e.kind == 0) return e.channels;
  }
  return 0;
}

// Writes into an ObjectGrid that it does not own, so the grid must outlive the writer.
// widthFactors must be set before Frame, because every row is sized from columnCount().
class GridWriter {
 public:
  GridWriter(ObjectGrid& grid) : grid_(grid) {}

  // Sets the frame: row 0 "Index" and the objects, row 1 "Description" and
  // their names, row 2 the number of entries, then rows down to sub-index `last`.
  void Frame(std::span<const std::string_view> indexes, std::span<const std::string_view> names,
             std::span<const std::string> entryCounts, int last) {
    const std::size_t columns = grid_.columnCount();
    // assign drops any earlier rows, so the grid starts again from the two heading rows.
    grid_.rows.assign(2, std::vector<std::string>(columns));
    grid_.rows[0][0] = "Index";
    grid_.rows[1][0] = NTB_TRANSLATABLE("ntb", "Description");
    for (std::size_t c = 1; c < columns; ++c) {
      // indexes and names need at least columnCount() - 1 entries, because column 0 holds the row
      // captions.
      grid_.rows[0][c] = std::string(indexes[c - 1]);
      grid_.rows[1][c] = std::string(names[c - 1]);
    }
    // All rows down to sub-index `last` (row last + 2) are made now, so empty sub-indices still
    // show. With last 4, rows 0 to 6 exist; a negative last counts as 0 and still creates row 2.
    EnsureRow(static_cast<std::size_t>(std::max(last, 0)) + 2);
    // Row 2 exists at this point because EnsureRow has just made it.
    for (std::size_t c = 1; c < columns; ++c) grid_.rows[2][c] = entryCounts[c - 1];
  }

  // Writes a body cell; a row beyond the last sub-index is added (with its
  // sub-index text) rather than lost.
  void Put(std::size_t row, std::size_t column, std::string text) {
    EnsureRow(row);
    // A column past the grid's width throws std::out_of_range from at().
    grid_.rows[row].at(column) = std::move(text);
  }

 private:
  void EnsureRow(std::size_t row) {
    while (grid_.rows.size() <= row) {
      std::vector<std::string> cells(grid_.columnCount());
      // A new row is captioned from its own position: row 12 reads "Sub-Index " + Hex(10).
      cells[0] = "Sub-Index " + Hex(grid_.rows.size() - 2);
      grid_.rows.push_back(std::move(cells));
    }
  }

  ObjectGrid& grid_;
};

void BuildDigitalTab(const DeviceModel& model, ObjectGrid& grid) {
  static constexpr std::string_view kIndexes[] = {"0x6000", "0x6200", "0x6206", "0x6207"};
  static constexpr std::string_view kNames[] = {"Read DI", "Write DO", "DO Err Mode", "DO Err Value"};
  const AccountingTotals& t = model.totals;
  // Five columns: the row captions, then the four objects.
  grid.widthFactors = {1.1, 2, 2, 1.2, 1.2};
  const std::string inputs = Dec(t.digitalInputBytes);
  const std::string outputs = Dec(t.digitalOutputBytes);
  const std::string counts[] = {inputs, outputs, outputs, outputs};
  GridWriter w(grid);
  // Digital objects have one sub-index per byte, so the frame reaches the larger of the input and
  // output byte counts.
  w.Frame(kIndexes, kNames, counts, std::max(t.digitalInputBytes, t.digitalOutputBytes));

  // One row per 8-channel group; a last, shorter group names its last channel.
  auto groups = [&](std::size_t slot, const SlotRecord& rec, int channels, std::string_view kind, std::size_t column,
                    std::size_t& next) {
    // `next` is the column's running row count, shared across slots. For 12 channels this writes
    // "_DI 0~ DI 7" and then "_DI 8~ DI B", each after the slot prefix, and advances `next` by 2.
    const std::string first = "_" + std::string(kind) + " ";
    const std::string last = "~ " + std::string(kind) + " ";
    for (int g = 0; g < channels / kChannelsPerGroup; ++g) {
      const int from = kChannelsPerGroup * g;
      w.Put(next++ + kFirstEntryRow, column,
            Label(slot, rec, first + Hex(static_cast<unsigned>(from)) + last +
                                 Hex(static_cast<unsigned>(from + kChannelsPerGroup - 1))));
    }
    if (channels % kChannelsPerGroup != 0) {
      const int from = kChannelsPerGroup * (channels / kChannelsPerGroup);
      w.Put(next++ + kFirstEntryRow, column,
            Label(slot, rec, first + Hex(static_cast<unsigned>(from)) + last + Hex(static_cast<unsigned>(channels - 1))));
    }
  };

  std::size_t inputRow = 0, outputRow = 0, errorRow = 0;
  for (std::size_t slot = 0; slot < model.SlotsInUse().size(); ++slot) {
    const SlotRecord& rec = model.slots[slot];
    groups(slot, rec, DigitalInputChannelsOf(model, slot), "DI", 1, inputRow);
    groups(slot, rec, rec.doChannels, "DO", 2, outputRow);
    // One error mode and value byte per eight output channels, rounded up: 12 outputs give 2 rows.
    const std::size_t errorGroups = (rec.doChannels + 7u) / 8u;
    for (std::size_t y = 0; y < errorGroups && y < rec.doErrorMode.size(); ++y) {
      w.Put(errorRow + y + kFirstEntryRow, 3, Hex(rec.doErrorMode[y]));
      w.Put(errorRow + y + kFirstEntryRow, 4, Hex(rec.doErrorValue[y]));
    }
    // errorRow advances by the full group count even when fewer error bytes are stored, so later
    // modules stay level with their DO rows.
    errorRow += errorGroups;
  }
}

void BuildAnalogTab(const DeviceModel& model, ObjectGrid& grid) {
  static constexpr std::string_view kIndexes[] = {"0x6401", "0x6411", "0x6443", "0x6444"};
  static constexpr std::string_view kNames[] = {"Read AI", "Write AO", "AO Err Mode", "AO Err Value"};
  const AccountingTotals& t = model.totals;
  grid.widthFactors = {1.1, 2, 2, 1.2, 1.2};
  // Analog entries take two bytes each, so 6 bytes show "3" and 5 bytes show "2.5".
  const std::string inputs = FormatPhysicalValue(t.analogInputBytes / 2.0);
  const std::string outputs = FormatPhysicalValue(t.analogOutputBytes / 2.0);
  const std::string counts[] = {inputs, outputs, outputs, outputs};
  GridWriter w(grid);
  // The frame's last sub-index is the larger byte count halved, rounded half to even: 5 bytes give
  // 2.5, which rounds to 2.
  w.Frame(kIndexes, kNames, counts, RoundHalfEven(std::max(t.analogInputBytes, t.analogOutputBytes) / 2.0));

  std::size_t inputRow = 0, outputRow = 0;
  for (std::size_t slot = 0; slot < model.SlotsInUse().size(); ++slot) {
    const SlotRecord& rec = model.slots[slot];
    // Each analog channel has its own sub-index, and its label numbers the channel in decimal.
    for (std::size_t c = 0; c < rec.aiChannels; ++c)
      w.Put(inputRow + c + kFirstEntryRow, 1, Label(slot, rec, "_AI " + Dec(static_cast<std::int64_t>(c))));
    inputRow += rec.aiChannels;
    for (std::size_t c = 0; c < rec.aoChannels; ++c) {
      const std::size_t row = outputRow + c + kFirstEntryRow;
      w.Put(row, 2, Label(slot, rec, "_AO " + Dec(static_cast<std::int64_t>(c))));
      // The error cells are filled only for channels with a stored error mode; the label is
      // written either way.
      if (c < rec.aoErrorMode.size()) {
        w.Put(row, 3, Dec(rec.aoErrorMode[c]));
        w.Put(row, 4, AoErrorValueText(rec, c));
      }
    }
    outputRow += rec.aoChannels;
  }
}

void BuildCounterTab(const DeviceModel& model, ObjectGrid& grid) {
  static constexpr std::string_view kIndexes[] = {"0x3000", "0x3001", "0x3002", "0x3003",
                                                  "0x3004", "0x3005", "0x3006", "0x3007"};
  static constexpr std::string_view kNames[] = {"Read Counter",   "Read Overflow",    "Reset",
                                                "Xor Register",   "Frequency Mode",   "Freq Update Time",
                                                "Low Pass filter status", "Low Pass filter (us)"};
  grid.widthFactors = {1.1, 1.7, 1.2, 1.2, 1.2, 1.5, 1.6, 1.7, 1.7};
  // Counter entries take four bytes each: 8 bytes give 2 sub-indices in each of the eight object
  // columns.
  const double quotient = model.totals.counterInputBytes / 4.0;
  std::vector<std::string> counts(8, FormatPhysicalValue(quotient));
  GridWriter w(grid);
  w.Frame(kIndexes, kNames, counts, RoundHalfEven(quotient));

  std::size_t next = 0;
  for (std::size_t slot = 0; slot < model.SlotsInUse().size(); ++slot) {
    const SlotRecord& rec = model.slots[slot];
    // Only parallel-family modules with counters add rows.
    if (rec.family != ModuleFamily::Parallel || rec.counterChannels == 0) continue;
    for (std::size_t c = 0; c < rec.counterChannels && c < rec.counterXor.size(); ++c) {
      const std::size_t row = next + c + kFirstEntryRow;
      w.Put(row, 1, Label(slot, rec, "_CNT " + Dec(static_cast<std::int64_t>(c))));
      // Read Overflow and Reset always show 0.
      w.Put(row, 2, "0");
      w.Put(row, 3, "0");
      w.Put(row, 4, Dec(rec.counterXor[c]));
      w.Put(row, 5, Dec(rec.counterFrequencyMode[c]));
      w.Put(row, 6, Dec(rec.counterUpdateTime[c]));
      w.Put(row, 7, Dec(rec.counterFilterOn[c]));
      w.Put(row, 8, Dec(rec.counterFilterWidth[c]));
    }
    // next advances by the module's channel count even when fewer settings are stored.
    next += rec.counterChannels;
  }
}

void BuildPulseTab(const DeviceModel& model, ObjectGrid& grid) {
  static constexpr std::string_view kIndexes[] = {"0x3100", "0x3101", "0x3102", "0x3103",
                                                  "0x3104", "0x3105", "0x3106"};
  static constexpr std::string_view kNames[] = {"Start Pulse",   "Burst Count",  "Frequency", "Pulse Duty",
                                                "Hardware Trig", "Sync Channel", "Start Sync"};
  grid.widthFactors = {1.1, 1.7, 1.2, 1.2, 1.2, 1.2, 1.2, 1.1};
  // Pulse objects count one sub-index per byte, so the byte count is both the entry count and the
  // frame's last sub-index.
  const std::uint8_t bytes = model.totals.pulseOutputBytes;
  std::vector<std::string> counts(7, Dec(bytes));
  GridWriter w(grid);
  w.Frame(kIndexes, kNames, counts, bytes);

  std::size_t next = 0, syncRow = 0;
  for (std::size_t slot = 0; slot < model.SlotsInUse().size(); ++slot) {
    const SlotRecord& rec = model.slots[slot];
    if (rec.family != ModuleFamily::Parallel || rec.pulseChannels == 0) continue;
    for (std::size_t p = 0; p < rec.pulseChannels && p < rec.pulseLong.size(); ++p) {
      const std::size_t row = next + p + kFirstEntryRow;
      w.Put(row, 1, Label(slot, rec, "_PWM " + Dec(static_cast<std::int64_t>(p))));
      // Record fields map to columns in this order: WordB is Burst Count, Long is Frequency, WordA
      // is Pulse Duty, FlagB is Hardware Trig, FlagA is Sync Channel.
      w.Put(row, 2, Dec(rec.pulseWordB[p]));
      w.Put(row, 3, Dec(rec.pulseLong[p]));
      w.Put(row, 4, Dec(rec.pulseWordA[p]));
      w.Put(row, 5, Dec(rec.pulseFlagB[p]));
      w.Put(row, 6, Dec(rec.pulseFlagA[p]));
    }
    // Start Sync gets one cell per started group of eight pulse channels, counted from the
    // module's sync row; for slot 3 the cell reads "S_3", ten spaces, then "0".
    for (std::size_t p = 0; p < rec.pulseChannels; p += kChannelsPerGroup) {
      w.Put(syncRow + p / kChannelsPerGroup + kFirstEntryRow, 7,
            "S_" + Dec(static_cast<std::int64_t>(slot)) + std::string(kStartSyncGap) + "0");
    }
    next += rec.pulseChannels;
    // The sync row moves by one per pulse module, whatever its channel count.
    syncRow += 1;
  }
}

}  // namespace

ObjectGrid BuildObjectGrid(ObjectTab tab, const DeviceModel& model) {
  ObjectGrid grid;
  // A value outside the four tabs leaves the grid with no columns and no rows.
  switch (tab) {
    case ObjectTab::DigitalIo: BuildDigitalTab(model, grid); break;
    case ObjectTab::AnalogIo: BuildAnalogTab(model, grid); break;
    case ObjectTab::Counter: BuildCounterTab(model, grid); break;
    case ObjectTab::Pulse: BuildPulseTab(model, grid); break;
  }
  return grid;
}

std::string FormatPhysicalValue(double value) {
  char buffer[64];
  // Because "%.3f" always writes a decimal point, the zero stripping stops there: "10.000" becomes
  // "10" and "2.500" becomes "2.5". A value such as -0.0004 prints "-0.000", which trims to "-0"
  // and is then set to "0".
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

namespace {

// The fixed current ranges of the current-output modules' lists, by list
// position: 0 is 0-20 mA, 1 is 4-20 mA.
struct CurrentRange {
  // Span and low end are in mA: position 1 runs from 4 mA up through 16 mA more.
  double span;
  double low;
};
constexpr CurrentRange kCurrentOutputRanges[] = {{20, 0}, {16, 4}};

// These two models take their range from kCurrentOutputRanges instead of the record's range
// fields, and their value always reads in mA.
bool HasFixedCurrentRanges(std::string_view model) { return model == "43109C" || model == "43111C"; }

}  // namespace

std::optional<double> AoErrorPhysicalValue(const SlotRecord& rec, std::size_t channel) {
  // Every model needs an error value and a range span for the channel; without either there is no
  // physical value.
  if (channel >= rec.aoErrorValue.size() || channel >= rec.rangeSpan.size()) return std::nullopt;
  if (HasFixedCurrentRanges(rec.modelName)) {
    // 12-bit outputs over the range of the channel's list position.
    if (channel >= rec.channelSetting.size()) return std::nullopt;
    const auto position = static_cast<std::size_t>(rec.channelSetting[channel]);
    if (position >= std::size(kCurrentOutputRanges)) return std::nullopt;
    const CurrentRange range = kCurrentOutputRanges[position];
    // Only the low 12 bits count: at position 1, raw 4095 gives 16 * 1 + 4 = 20 mA and raw 0 gives
    // 4 mA.
    const double r = static_cast<double>(rec.aoErrorValue[channel] & 0xFFF);
    return range.span * (r / 4095) + range.low;
  }
  double r = rec.aoErrorValue[channel];
  const double s = rec.rangeSpan[channel];
  const double m = rec.rangeLow[channel];
  const std::string_view model = rec.modelName;
  if (model == "4013" || model == "43109") {
    // Bipolar ranges: values above 0x7FFF are the negative half.
    if (r > 32767) return (s / 2) * ((r - 32768) / 32767) + m;
    // Raw values from 0x8000 count up from the low end: span 20 with low -10 maps 0x8000 to -10
    // and 0xFFFF to 0. Lower raw values on a range whose low end is below 0 count up from zero, so
    // 32767 gives 10.
    if (m < 0) return (s / 2) * (r / 32767);
    // A unipolar range has its top at 32767: span 10 with low 0 gives 10.
    return s * (r / 32767) + m;
  }
  if (model == "43108") {
    // 12-bit outputs.
    if (r > 4095) r = static_cast<double>(rec.aoErrorValue[channel] & 0xFFF);
    // A raw value beyond 12 bits has already been cut to its low 12 bits, so 0x1FFF reads as 4095,
    // the top of the range.
    return s * (r / 4095) + m;
  }
  // 43110 scales 0 to 32767 over the whole span.
  if (model == "43110") return s * (r / 32767) + m;
  return std::nullopt;
}

std::string AoErrorValueText(const SlotRecord& rec, std::size_t channel) {
  const std::optional<double> x = AoErrorPhysicalValue(rec, channel);
  // With no physical value the cell shows the raw value in decimal, or nothing when the channel
  // has no error value.
  if (!x) return channel < rec.aoErrorValue.size() ? Dec(rec.aoErrorValue[channel]) : std::string();
  // The fixed-range models always read in mA; other models read in mA when the channel's
  // rangeIsCurrent is 1, which gives "20 mA" or "-10 V".
  const bool current = HasFixedCurrentRanges(rec.modelName) || rec.rangeIsCurrent[channel] == 1;
  return FormatPhysicalValue(*x) + (current ? " mA" : " V");
}

ModuleGridRows BuildModuleGrid(const DeviceModel& model) {
  // Value-initialised rows keep every cell empty for slots beyond those in use; at most eight
  // slots are listed.
  ModuleGridRows rows{};
  for (std::size_t i = 0; i < model.SlotsInUse().size() && i < rows.size(); ++i) {
    const SlotRecord& rec = model.slots[i];
    // A slot without a model name reads "None"; the counts are taken from the record as they are.
    rows[i] = {Dec(static_cast<std::int64_t>(i)),
               rec.modelName.empty() ? std::string("None") : rec.modelName,
               Dec(rec.doChannels),
               Dec(rec.aoChannels),
               Dec(rec.diChannels),
               Dec(rec.aiChannels),
               Dec(rec.counterChannels),
               Dec(rec.pulseChannels)};
  }
  return rows;
}

}  // namespace ntb
