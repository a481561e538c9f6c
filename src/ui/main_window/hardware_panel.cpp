#include "ntb/ui/main_window/hardware_panel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <string_view>

#include "ntb/config/offline_setup.h"
#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/texts/ui_texts.h"
#include "controls/panel_controls.h"

namespace ntb::ui {
namespace {

constexpr int kLock = 0;
constexpr int kUnlock = 1;

}  // namespace

HardwarePanel::HardwarePanel(QWidget* parent) : QGroupBox(tr("Hardware Information"), parent) {
  setObjectName("Frame1");

  state_ = new QGroupBox(tr("Hardware State"), this);
  state_->setObjectName("CANParameterRegion");
  canBaud_ = ReadOnlyBox("CANBaud", state_);
  firmwareVer_ = ReadOnlyBox("FirmwareVer", state_);
  canNodeId_ = ReadOnlyBox("CANNodeId", state_);
  // One row, read left to right: three short values do not need three lines
  // (on a laptop screen the drawing and the lists have the room).
  auto* stateLayout = new QHBoxLayout(state_);
  const std::array<std::pair<const char*, QLineEdit*>, 3> fields = {
      {{QT_TR_NOOP("CAN Baud rate"), canBaud_}, {QT_TR_NOOP("Firmware Ver."), firmwareVer_}, {QT_TR_NOOP("NODE ID "), canNodeId_}}};
  // Each box as wide as the longest value it shows: a baud rate text, a
  // firmware text as devices give it, a node ID up to 127.
  // (Samples to measure, never shown.)
  constexpr std::array<std::string_view, 3> longestValues = {"1000   Kbps", "1.05---2009/04/15", "127"};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [caption, box] = fields[i];
    auto* label = new QLabel(tr(caption), state_);
    label->setBuddy(box);
    const QLatin1String longest(longestValues[i].data(), static_cast<qsizetype>(longestValues[i].size()));
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(longest) +
                         box->fontMetrics().averageCharWidth() +
                         2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    stateLayout->addWidget(label);
    stateLayout->addWidget(box, static_cast<int>(longestValues[i].size()));
  }

  view_ = new DeviceView(this);
  for (int slot = 0; slot < kSlotButtons; ++slot)
    Describe(*view_->slotButton(slot), tr("Show this slot's module and its channel settings; "
                                          "click again to leave the slot"));

  eepStatus_ = new QGroupBox(tr("EEPROM Status"), this);
  eepStatus_->setObjectName("EEPStatus");
  KeepPlaceWhenHidden(eepStatus_);
  lockGroup_ = new QButtonGroup(this);
  auto* eepLayout = new QHBoxLayout(eepStatus_);
  const std::array<const char*, 2> lockCaptions = {QT_TR_NOOP("&Lock the module setting"), QT_TR_NOOP("&Unlock")};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(tr(lockCaptions[static_cast<std::size_t>(i)]), eepStatus_);
    option->setObjectName(QStringLiteral("EEP_Save_%1").arg(i));
    Describe(*option, i == kLock ? tr("The next download stores the module setting in the device as locked")
                                 : tr("The next download stores the module setting in the device as unlocked"));
    lockGroup_->addButton(option, i);
    // As wide as its caption: a click takes effect on the circle and the
    // caption only, so a wider button would not take one at its middle.
    eepLayout->addWidget(option, 0, Qt::AlignLeft);
  }
  eepLayout->addStretch();
  connect(lockGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) Q_EMIT lockChosen(id == kLock);
  });

  // The lock options in a row under the drawing: the panel is no wider than
  // the drawing and the state row, so the module configuration fits beside it
  // on a laptop screen.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_);
  layout->addWidget(view_, 1);
  layout->addWidget(eepStatus_);
}

void HardwarePanel::RenderDevice(const SessionState& session) {
  const DeviceModel& model = session.model;
  const bool shown = !session.busy() && session.configurationLoaded();
  view_->ShowPicture(shown ? model.slotCount : 0);
  // On-line what the next download stores, off-line what Save writes.
  eepStatus_->setVisible(shown);
  for (int i : {kLock, kUnlock})
    Describe(*lockGroup_->button(i),
             session.online()
                 ? (i == kLock ? tr("The next download stores the module setting in the device as locked")
                               : tr("The next download stores the module setting in the device as unlocked"))
                 : (i == kLock ? tr("The configuration file says the module setting is stored locked")
                               : tr("The configuration file says the module setting is stored unlocked")));
  if (!shown) {
    firmwareVer_->clear();
    canNodeId_->clear();
    canBaud_->clear();
  } else if (const auto& report = session.shownReport(); report && session.online()) {
    firmwareVer_->setText(ToQString(report->firmwareText));
    canNodeId_->setText(QString::number(report->nodeId));
    canBaud_->setText(ToQString(report->baudText));
  } else {
    firmwareVer_->setText(ToQString(kOfflineFirmwareText));
    canNodeId_->setText(QString::number(model.nodeId));
    canBaud_->setText(ToQString(BaudText(model.baudCode)));
  }
  // What the options show is what the next download writes.
  const QSignalBlocker block(lockGroup_);
  lockGroup_->button(session.lockChosen() ? kLock : kUnlock)->setChecked(true);
}

void HardwarePanel::RenderSlots(const SessionState& session) {
  const DeviceModel& model = session.model;
  const SlotSelection& selection = session.selection;
  const bool shown = !session.busy() && session.configurationLoaded();
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    const bool selectable = shown && SlotSelectable(model, slot);
    const QString name = selectable ? QString::fromStdString(model.slots[static_cast<std::size_t>(slot)].label) : QString();
    if (selectable) view_->modelLabel(slot)->setText(name);
    // The face shows the whole model name (4012H16 and 4012H8 are different
    // modules); the drawing is sized for the longest one.
    view_->SetModuleName(
        slot, selectable ? QString::fromStdString(model.slots[static_cast<std::size_t>(slot)].modelName) : QString());
    view_->slotButton(slot)->setVisible(selectable);
    view_->slotButton(slot)->setChecked(selectable && slot == selection.selected());
    view_->SetHighlighted(slot, selectable && slot == selection.lit());
    view_->modelLabel(slot)->setVisible(selectable && slot == selection.lit());
    view_->SetChangeMarked(slot, selectable && session.slotChanged(slot));
  }
  view_->MoveMarkerTo(selection.markerSlot());
  view_->marker()->setVisible(shown && selection.markerShown());
}

void HardwarePanel::SetIdle(bool idle) { eepStatus_->setEnabled(idle); }

std::vector<QWidget*> HardwarePanel::TabOrder() const {
  std::vector<QWidget*> order = {canBaud_, firmwareVer_, canNodeId_};
  for (int slot = 0; slot < kSlotButtons; ++slot) order.push_back(view_->slotButton(slot));
  order.push_back(lockGroup_->button(kLock));
  order.push_back(lockGroup_->button(kUnlock));
  return order;
}

std::vector<QWidget*> HardwarePanel::HoverClearingAreas() { return {this, state_}; }

}  // namespace ntb::ui
