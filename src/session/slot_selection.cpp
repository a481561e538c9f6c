/*
 * Tracks which slot is hovered, selected, lit, described and marked, and reports what each pointer
 * event asks of the window. Hover only previews while nothing is selected; Press selects,
 * deselects or moves the selection; Clear resets it all. Every transition first checks
 * SlotSelectable against the model it is given.
 */
#include "ntb/session/slot_selection.h"

namespace ntb {

// Also checks the slot against the slots vector, since slotCount alone may exceed it.
bool SlotSelectable(const DeviceModel& model, int slot) {
  if (!model.configurationLoaded || slot < 0 || slot >= model.slotCount) return false;
  const auto index = static_cast<std::size_t>(slot);
  return index < model.slots.size() && model.slots[index].recognised();
}

bool IsSwitchableModel(const SlotRecord& record) {
  return record.family == ModuleFamily::Parallel && (record.typeCode == 3 || record.typeCode == 8);
}

// Shows the marker even while a slot is selected, but moves the preview only when nothing is
// selected and the slot is not hovered already.
SlotEffects SlotSelection::Hover(const DeviceModel& model, int slot) {
  SlotEffects effects;
  if (!SlotSelectable(model, slot)) return effects;
  effects.changed = !markerShown_;
  markerShown_ = true;
  if (slot == hovered_ || anySelected()) return effects;
  effects.changed = true;
  effects.focusSlot = true;
  hovered_ = slot;
  lit_ = slot;
  described_ = slot;
  markerSlot_ = slot;
  return effects;
}

SlotEffects SlotSelection::LeaveSlots() {
  SlotEffects effects;
  // A selection survives the pointer leaving. The lit slot is cleared only when it is the hovered
  // preview.
  if (anySelected() || hovered_ >= kNoSlotSelected) return effects;
  effects.changed = true;
  if (lit_ == hovered_) lit_ = kNoSlotSelected;
  described_ = kNoSlotSelected;
  hovered_ = kNoSlotSelected;
  return effects;
}

SlotEffects SlotSelection::Press(const DeviceModel& model, int slot, SlotButton button, PressKind kind) {
  SlotEffects effects;
  // The second press of a double click is ignored, so it cannot undo the selection the first press
  // made.
  if (kind == PressKind::Double || !SlotSelectable(model, slot)) return effects;
  if (button != SlotButton::Left) {
    // Deselects whatever is selected; nothing else happens.
    if (!anySelected()) return effects;
    effects.changed = true;
    lit_ = kNoSlotSelected;
    selected_ = kNoSlotSelected;
    effects.panelHidden = true;
    effects.statusReset = true;
    return effects;
  }
  effects.changed = true;
  const SlotRecord& record = model.slots[static_cast<std::size_t>(slot)];
  if (!anySelected()) {
    Select(model, slot, effects);
  } else if (slot == selected_) {
    lit_ = kNoSlotSelected;
    markerSlot_ = slot;
    selected_ = kNoSlotSelected;
    effects.panelHidden = true;
    effects.statusReset = true;
  } else {
    // Moving to a slot without a channel panel hides the old slot's panel; Select rebuilds it
    // otherwise.
    markerSlot_ = slot;
    if (!record.hasChannelPanel()) {
      effects.panelHidden = true;
      effects.statusReset = true;
    }
    Select(model, slot, effects);
  }
  // Only the switchable models show the frame; it never stays up for another module.
  effects.channelModeFrame = IsSwitchableModel(record) ? ChannelModeFrame::Shown : ChannelModeFrame::Hidden;
  return effects;
}

void SlotSelection::Select(const DeviceModel& model, int slot, SlotEffects& effects) {
  const SlotRecord& record = model.slots[static_cast<std::size_t>(slot)];
  selected_ = slot;
  // The slot under the pointer is this one now; another hovered slot lets go.
  hovered_ = slot;
  lit_ = slot;
  described_ = slot;
  markerSlot_ = slot;
  markerShown_ = true;
  if (record.hasChannelPanel()) {
    effects.panelRebuilt = true;
    effects.panelHidden = false;
  }
  // Flags an unsupported module even though it stays selected.
  effects.notSupported = record.typeCode == kUnrecognisedType;
}

void SlotSelection::Clear() { *this = SlotSelection{}; }

}  // namespace ntb
