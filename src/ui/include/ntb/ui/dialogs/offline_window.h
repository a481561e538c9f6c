#pragma once
// "Off-line Setting" (OfflineSetting): describes a device by hand - slot
// count, a module model per slot, node ID and baud rate - and turns it into
// the same slot model a connect produces ("Save Setting"). Nothing is sent to
// a device. The window edits a draft; the session's model changes only when
// the setting is saved.

#include <QDialog>
#include <array>
#include <string>

#include "ntb/model/device_model.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ntb::ui {

class DeviceView;
class MessageBoxes;

inline constexpr std::string_view kOfflineCloseQuestion = QT_TRANSLATE_NOOP("ntb::ui", "Off-line parameters do not save, are you sure to exit?");
inline constexpr std::string_view kOfflineCloseTitle = QT_TRANSLATE_NOOP("ntb::ui", "Warn");

// A dialog of the main window (window-modal).
class OfflineWindow : public QDialog {
  Q_OBJECT

 public:
  OfflineWindow(MessageBoxes& messages, QWidget* parent);

  // Closes without the question (the main window went back on-line).
  void CloseWithoutAsking();
  const DeviceModel& draft() const { return draft_; }
  DeviceView* deviceView() const { return view_; }
  int editSlot() const { return editSlot_; }

  // Escape closes through closeEvent, like the close box, so unsaved
  // parameters are asked about.
  void reject() override;

 Q_SIGNALS:
  // "Save Setting" succeeded: `model` is the configuration to use.
  void settingSaved(const ntb::DeviceModel& model);
  // Closed without saving, the user agreeing.
  void closedUnsaved();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseSlotCount(int index);
  void OnSlotPressed(int slot, int button);
  void OnSlotHovered(int slot);
  void OnBackgroundHovered();
  // Applies the Module box's text to the slot being edited; false (and a
  // message when the text is no model) when nothing was applied.
  bool OnApplyModule();
  // The Module box holds another module than the slot being edited has.
  bool ModuleTypedNotApplied() const;
  void OnSaveSetting();
  void StopEditing();
  void ShowSlotName(int slot);
  // Shows or hides the module list with its caption.
  void ShowModuleChoice(bool shown);
  // Each slot's face shows the module the draft holds there.
  void RenderModuleNames();

  MessageBoxes& messages_;
  DeviceModel draft_;
  std::array<std::string, 4> slotNames_{"None", "None", "None", "None"};
  int editSlot_ = 0;
  int hoverSlot_ = 8;
  bool editing_ = false;
  bool saved_ = false;
  bool closeWithoutAsking_ = false;

  QButtonGroup* slotCountGroup_ = nullptr;
  QLineEdit* nodeId_ = nullptr;
  QComboBox* baudRate_ = nullptr;
  QLineEdit* firmware_ = nullptr;
  QGroupBox* situation_ = nullptr;
  DeviceView* view_ = nullptr;
  QComboBox* moduleSelect_ = nullptr;
  QLabel* moduleLabel_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace ntb::ui
