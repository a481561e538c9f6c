#pragma once
// The main window "General Setting" (Main_F): the device's hardware state and
// picture with its slots, the serial port and the link operations (connect,
// EEPROM reset), the on-line/off-line switch, the lock option and the channel
// panel of the selected slot. The window renders the session state (model,
// mode, lock choice, slot selection) and turns user actions into calls on
// it; link operations run on the session's LinkRunner, and while one runs
// (SessionState::busy) no handler reads or changes the model.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <expected>
#include <optional>

#include "ntb/config/channel_panel.h"
#include "ntb/link/connect.h"
#include "ntb/ui/comm_wizard.h"
#include "ntb/ui/device_view.h"
#include "ntb/ui/offline_window.h"
#include "ntb/ui/timeout_dialog.h"
#include "ntb/ui/session.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ntb::ui {

class ConsoleView;
class HelpWindow;


class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(Session& session, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Adds `path` to the port list and selects it (the --port argument).
  void PreselectPort(const QString& path);
  // Scans the system's serial ports again, keeping typed and preselected paths.
  void RescanPorts();

  // "Connect" (button released or menu item): probes the device on the link thread.
  void StartConnect();
  // "Reset EEPROM": asks, then clears the stored configuration and reconnects.
  void StartEepromReset();

  // File -> "Open Configuration...": loads a configuration file as an
  // off-line configuration; a bad file is reported and changes nothing.
  bool OpenConfiguration(const QString& path);
  // File -> "Save Configuration...": the current configuration with the
  // wizard's header texts and choices of its last Finish.
  bool SaveConfiguration(const QString& path);

  int selectedSlot() const { return session_.selection.selected(); }
  int hoverSlot() const { return session_.selection.hovered(); }
  OfflineWindow* offlineWindow() const;
  CommWizard* wizard() const;
  HelpWindow* guide() const;
  // View -> Console: the serial exchanges of the session's link jobs.
  ConsoleView* console() const;
  // Takes what the last run remembered (session memory): time-out, EDS
  // folder, last port, recent files and the window's place.
  void RestoreMemory();
  // Whether RestoreMemory put the window where it was.
  bool geometryRestored() const { return geometryRestored_; }
  TimeOutDialog* timeOutDialog() const;
  bool onlineMode() const { return session_.online(); }
  DeviceView* deviceView() const { return view_; }
  QMenu* fileMenu() const { return fileMenu_; }

 Q_SIGNALS:
  // The switch chose "Off-line Setting" / "On-line Setting".
  void offlineModeChosen();
  void onlineModeChosen();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildHardwareFrame();
  QWidget* BuildSituationFrame();
  QWidget* BuildConfigurationFrame();
  void SetUpTabOrder();

  // Link operations.
  using ConnectResult = std::expected<ConnectReport, LinkFailure>;
  void RunConnectJob(bool reset);
  void ApplyConnectResult(const ConnectResult& result, const SessionChange& change);
  // The connect's messages: a changed module arrangement, stored values that did not fit.
  void TellConnectNotices(const ConnectReport& report);
  void EndWithException(const std::string& description);

  // Rendering of the session state.
  void Render();
  void RenderDevice();
  void RenderSlots();
  void RenderControls();
  void ShowModuleKinds(int slot);
  void ApplySessionChange(const SessionChange& change);

  // Slot selection.
  void OnSlotHovered(int slot);
  void OnSlotPressed(int slot, int button, PressKind kind);
  void ApplySlotEffects(const SlotEffects& effects);
  void ClearHover();

  // Channel panel.
  void ShowPanel();
  // Lays the lists out for `shown` visible ones: in one column, or in two
  // when there are more than a column holds; "Set" goes under the last one.
  void PlaceChannelLists(int shown);
  void SyncPanelLists();
  void OnChannelChosen(int channel, int position);
  void OnChannelModeToggled(int index);
  void OnSetClicked();

  // Other controls.
  void OnModeToggled(int index);
  void OnPortChosen();
  void OpenOfflineWindow();
  // Shows a configuration saved in the off-line window as the loaded one.
  void ShowOfflineConfiguration(const DeviceModel& model);
  void OnLockToggled(int index);
  void OnBuildEds();
  void OpenTimeOutDialog();
  void OpenAbout();
  void OpenConsole();
  void RenderRecentConfigurations();
  void RememberConfiguration(const QString& path);
  // The user guide (F1), from its start or at a section's heading.
  void OpenGuide(const QString& heading = {});
  void SetStatus(const QString& text);

  SlotRecord* SelectedRecord();

  Session& session_;
  ChannelPanel panel_;
  bool quitAfterOperation_ = false;
  bool exitConfirmed_ = false;
  QPointer<TimeOutDialog> timeOutDialog_;
  QPointer<OfflineWindow> offlineWindow_;
  QPointer<CommWizard> wizard_;
  QPointer<HelpWindow> guide_;
  ConsoleView* console_ = nullptr;  // kept for the session, shown on request
  QMenu* recentMenu_ = nullptr;
  bool geometryRestored_ = false;

  QMenu* fileMenu_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* timeOutAction_ = nullptr;
  QAction* connectAction_ = nullptr;
  QAction* resetAction_ = nullptr;

  QLineEdit* canBaud_ = nullptr;
  QLineEdit* firmwareVer_ = nullptr;
  QLineEdit* canNodeId_ = nullptr;
  DeviceView* view_ = nullptr;
  QGroupBox* eepStatus_ = nullptr;
  QButtonGroup* lockGroup_ = nullptr;

  QButtonGroup* modeGroup_ = nullptr;
  std::array<QRadioButton*, 2> modeOptions_{};
  QComboBox* comPort_ = nullptr;
  QToolButton* rescan_ = nullptr;
  QPushButton* connect_ = nullptr;
  QLineEdit* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* phase_ = nullptr;
  QPushButton* writeEds_ = nullptr;
  QPushButton* exitButton_ = nullptr;

  QGroupBox* moduleInfo_ = nullptr;
  QLineEdit* moduleTypeText_ = nullptr;
  QLineEdit* channelNumberText_ = nullptr;
  QGroupBox* channelModeFrame_ = nullptr;
  QButtonGroup* channelModeGroup_ = nullptr;
  std::array<QLabel*, kPanelChannels> channelLabels_{};
  std::array<QComboBox*, kPanelChannels> channelLists_{};
  QPushButton* setButton_ = nullptr;
  QGridLayout* channelGrid_ = nullptr;
  // The list widths that show every item of every module in full, for
  // modules laid out in one column and for those in two.
  int oneColumnListWidth_ = 0;
  int twoColumnListWidth_ = 0;
  std::array<QWidget*, 6> hoverClearingAreas_{};
};

}  // namespace ntb::ui
