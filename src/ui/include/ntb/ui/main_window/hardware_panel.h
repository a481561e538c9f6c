#pragma once
// The main window's "Hardware Information" frame (Frame1): the device's
// hardware state (baud rate, firmware, node ID), the device drawing with its
// slot buttons and the "EEPROM Status" lock option. It renders the session
// state and reports the lock choice; what a slot press means is the main
// window's business.

#include <QGroupBox>
#include <vector>

#include "ntb/ui/main_window/session.h"

class QButtonGroup;
class QLineEdit;

namespace ntb::ui {

class DeviceView;

class HardwarePanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit HardwarePanel(QWidget* parent = nullptr);

  DeviceView* view() const { return view_; }
  // The hardware texts, the picture and the lock option, as the session holds them.
  void RenderDevice(const SessionState& session);
  // The slot buttons, module names and marker of the slot selection.
  void RenderSlots(const SessionState& session);
  void SetIdle(bool idle);
  // The controls in reading order, for the window's Tab order: the three
  // texts, the slot buttons from kFirstSlotInTabOrder on, the lock options.
  std::vector<QWidget*> TabOrder() const;
  static constexpr int kFirstSlotInTabOrder = 3;
  // The frames where a resting pointer over no slot clears the hover.
  std::vector<QWidget*> HoverClearingAreas();

 Q_SIGNALS:
  // "Lock the module setting" (true) or "Unlock" (false) chosen.
  void lockChosen(bool lock);

 private:
  QGroupBox* state_ = nullptr;
  QLineEdit* canBaud_ = nullptr;
  QLineEdit* firmwareVer_ = nullptr;
  QLineEdit* canNodeId_ = nullptr;
  DeviceView* view_ = nullptr;
  QGroupBox* eepStatus_ = nullptr;
  QButtonGroup* lockGroup_ = nullptr;
};

}  // namespace ntb::ui
