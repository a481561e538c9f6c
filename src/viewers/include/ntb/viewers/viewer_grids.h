#pragma once
// The texts of the two read-only viewers over the slot model, without their
// windows: the object dictionary grid (one column per process-data object,
// one row per sub-index, naming the slot, module and channel behind each
// entry or the value configured for it) and the slot module grid (one row per
// slot with its module's name and channel counts). The windows only put these
// texts into their cells.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/model/device_model.h"
#include "ntb/util/translatable.h"

namespace ntb {

// The tabs of the object dictionary viewer, in their order.
enum class ObjectTab { DigitalIo = 0, AnalogIo = 1, Counter = 2, Pulse = 3 };
inline constexpr std::array<ObjectTab, 4> kObjectTabs = {ObjectTab::DigitalIo, ObjectTab::AnalogIo, ObjectTab::Counter,
                                                         ObjectTab::Pulse};
inline constexpr std::array<std::string_view, 4> kObjectTabCaptions = {
    NTB_TRANSLATABLE("ntb", "DI/DO Object"), NTB_TRANSLATABLE("ntb", "AI/AO Object"),
    NTB_TRANSLATABLE("ntb", "T-4K Counter Object"), NTB_TRANSLATABLE("ntb", "T-4K PWM Object")};

// One tab's grid. Row 0 holds "Index" and the object indexes, row 1
// "Description" and the object names, row 2 ("Sub-Index 0") the number of
// entries; sub-index k is row k + 2. Every row has widthFactors.size() cells.
struct ObjectGrid {
  // Column widths as factors of the viewer's base column width.
  std::vector<double> widthFactors;
  std::vector<std::vector<std::string>> rows;

  std::size_t columnCount() const { return widthFactors.size(); }
  const std::string& cell(std::size_t row, std::size_t column) const { return rows.at(row).at(column); }
};

// The grid of one tab for the configured slots.
ObjectGrid BuildObjectGrid(ObjectTab tab, const DeviceModel& model);

// A physical value with at most three decimals and no trailing zeros
// (10, -2.5, 3.333); a value that rounds to zero reads 0.
std::string FormatPhysicalValue(double value);

// The analog output error value of channel `channel` as a physical value, for
// the models whose raw-value scaling is known (4013, 43109, 43109C, 43111C,
// 43108, 43110); nothing for any other model or channel.
std::optional<double> AoErrorPhysicalValue(const SlotRecord& rec, std::size_t channel);

// The "AO Err Value" cell: the physical value with " mA" for a current range
// and " V" otherwise ("-10 V", "20 mA"); the raw value in decimal for a model
// without a known scaling.
std::string AoErrorValueText(const SlotRecord& rec, std::size_t channel);

// The slot module grid: a heading row, then one row per possible slot (slots
// beyond the device's slot count stay empty).
inline constexpr std::size_t kModuleGridColumns = 8;
inline constexpr std::size_t kModuleGridSlotRows = 8;
inline constexpr std::array<std::string_view, kModuleGridColumns> kModuleGridHeadings = {
    NTB_TRANSLATABLE("ntb", "Slot No."),   NTB_TRANSLATABLE("ntb", "Name"),      NTB_TRANSLATABLE("ntb", "DO Ch No."),
    NTB_TRANSLATABLE("ntb", "AO Ch No."),  NTB_TRANSLATABLE("ntb", "DI Ch No."), NTB_TRANSLATABLE("ntb", "AI Ch No."),
    NTB_TRANSLATABLE("ntb", "CNT Ch No."), NTB_TRANSLATABLE("ntb", "PWM Ch No.")};
using ModuleGridRows = std::array<std::array<std::string, kModuleGridColumns>, kModuleGridSlotRows>;
ModuleGridRows BuildModuleGrid(const DeviceModel& model);

}  // namespace ntb
