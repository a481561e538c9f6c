#pragma once
// The main window's "Module Configuration" frame (ConfigurationRegion): the
// kind and channel count of the slot pointed at or selected, the channel mode
// of a switchable module, and the channel panel of the selected slot - up to
// 16 lists of channel settings and "Set". It holds the panel's choices until
// "Set" stores them into the slot's record (the main window does that).

#include <QGroupBox>
#include <optional>
#include <array>
#include <vector>

#include "ntb/config/channel_panel.h"
#include "ntb/ui/main_window/session.h"

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ntb::ui {

class ModuleConfigurationPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ModuleConfigurationPanel(QWidget* parent = nullptr);

  // The lists' choices, as "Set" stores them.
  const ChannelPanel& choices() const { return panel_; }
  // Builds the lists of `record`'s module from its stored settings.
  void ShowSettingsOf(const SlotRecord& record);
  // Item `position` of list `channel` chosen; the lists that follow it change with it.
  void Choose(int channel, int position);
  // Shows the frame "Channel Mode" with `mode` (0 differential, 1 single-ended) chosen.
  void ShowChannelMode(std::uint8_t mode);
  void HideChannelMode();
  // The channel mode the switch shows; none while it is hidden.
  std::optional<std::uint8_t> ShownChannelMode() const;
  // Empties the module texts and hides the channel mode: nothing selected.
  void ClearModule();
  // The module frame while a configuration is shown.
  void RenderDevice(const SessionState& session);
  // The module texts and the channel lists of the slot selection.
  void RenderSlots(const SessionState& session);
  void SetIdle(bool idle);
  std::vector<QWidget*> TabOrder() const;

 Q_SIGNALS:
  void channelChosen(int channel, int position);
  void channelModeChosen(std::uint8_t mode);
  void setRequested();
  // A channel list got the keyboard focus.
  void channelListFocused();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowModuleKinds(const SlotRecord& record);
  // Lays the lists out for `shown` visible ones: in one column, or in two
  // when there are more than a column holds; "Set" goes under the last one.
  // Places `shown` lists in one column or two; `pairs`: with the caption of
  // each counter pair beside its two lists; `widest`: the lists as wide as the
  // widest module's need (to measure the area), else as their items need.
  void PlaceChannelLists(int shown, bool pairs = false, bool widest = false);
  void SyncLists();

  ChannelPanel panel_;
  QGroupBox* moduleInfo_ = nullptr;
  QLineEdit* moduleTypeText_ = nullptr;
  QLineEdit* channelNumberText_ = nullptr;
  QGroupBox* channelModeFrame_ = nullptr;
  QButtonGroup* channelModeGroup_ = nullptr;
  std::array<QLabel*, kPanelChannels> channelLabels_{};
  std::array<QFrame*, kPanelChannels / 2> pairBrackets_{};  // a line along a counter pair's two lists
  std::array<QLabel*, kPanelChannels / 2> pairLabels_{};    // "Channels 0/1" beside it
  std::array<QComboBox*, kPanelChannels> channelLists_{};
  QPushButton* setButton_ = nullptr;
  QGridLayout* channelGrid_ = nullptr;
  // The list widths that show every item of every module in full, for
  // modules laid out in one column and for those in two.
  int oneColumnListWidth_ = 0;
  int twoColumnListWidth_ = 0;
};

// The record of the selected slot, or nullptr when no selectable slot is selected.
const SlotRecord* SelectedRecord(const SessionState& session);

}  // namespace ntb::ui
