#pragma once
// The slot selection of the slot display: which slot the pointer previews
// (hovered), which one is selected for the channel panel, which one is lit
// (highlighted with its module name label shown), where the marker sits and
// whose module the "Module Information" texts describe. Transitions take the
// device model they act on and return what the window must do besides
// rendering the new state (status text, panel, channel mode frame, message).

#include <cstdint>

#include "ntb/model/device_model.h"

namespace ntb {

// A slot index meaning "none".
inline constexpr int kNoSlotSelected = 8;

enum class SlotButton : std::uint8_t { Left, Other };
// A double-click arrives as a press and then a second press of the same
// click; the second press is no new click.
enum class PressKind : std::uint8_t { Single, Double };

// What happens to the "Channel Mode" frame after a left click.
enum class ChannelModeFrame : std::uint8_t { Unchanged, Shown, Hidden };

// A slot the user can point at and select: the configuration is loaded and
// the slot holds a recognised module.
bool SlotSelectable(const DeviceModel& model, int slot);

// The models whose channel mode (differential / single-ended) can be switched.
bool IsSwitchableModel(const SlotRecord& record);

// What a transition asks of the window besides rendering the state.
struct SlotEffects {
  bool changed = false;             // the selection state changed
  bool focusSlot = false;           // give the hovered slot's button the input focus
  bool panelRebuilt = false;        // the channel panel shows the selected slot's record afresh
  bool panelHidden = false;         // the channel lists and "Set" go
  bool statusReset = false;         // the status text becomes "Waiting for configuration"
  bool notSupported = false;        // "This module is not supported!"
  ChannelModeFrame channelModeFrame = ChannelModeFrame::Unchanged;
  friend bool operator==(const SlotEffects&, const SlotEffects&) = default;
};

class SlotSelection {
 public:
  int selected() const { return selected_; }
  int hovered() const { return hovered_; }
  // Highlighted, with its module name label shown.
  int lit() const { return lit_; }
  // The slot whose module kinds and channel count the window shows.
  int described() const { return described_; }
  bool markerShown() const { return markerShown_; }
  int markerSlot() const { return markerSlot_; }
  bool anySelected() const { return selected_ < kNoSlotSelected; }

  // The pointer moved over slot `slot`.
  SlotEffects Hover(const DeviceModel& model, int slot);
  // The pointer moved over the background: a preview (not a selection) ends.
  SlotEffects LeaveSlots();
  // A mouse button (or the space key, as the left button) pressed on `slot`.
  SlotEffects Press(const DeviceModel& model, int slot, SlotButton button, PressKind kind = PressKind::Single);
  // A connect, a mode switch or a new configuration: nothing selected,
  // hovered or lit, the marker hidden.
  void Clear();

  friend bool operator==(const SlotSelection&, const SlotSelection&) = default;

 private:
  void Select(const DeviceModel& model, int slot, SlotEffects& effects);

  int selected_ = kNoSlotSelected;
  int hovered_ = kNoSlotSelected;
  int lit_ = kNoSlotSelected;
  int described_ = kNoSlotSelected;
  bool markerShown_ = false;
  int markerSlot_ = 0;
};

}  // namespace ntb
