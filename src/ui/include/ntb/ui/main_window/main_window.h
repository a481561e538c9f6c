#pragma once
// The main window "General Setting" (Main_F): composes the panels - the
// hardware information with the device drawing (HardwarePanel), the setting
// states (ModePanel), the communication frame (CommunicationPanel)
// and the module configuration with the channel panel
// (ModuleConfigurationPanel) - under the menus, renders the session state
// (model, mode, lock choice, slot selection) through them and turns user
// actions into calls on it. Link operations run on the session's LinkRunner,
// and while one runs (SessionState::busy) no handler reads or changes the model.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <expected>
#include <optional>

#include "ntb/link/connect.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/dialogs/timeout_dialog.h"
#include "ntb/ui/main_window/session.h"

class QAction;
class QLabel;
class QMenu;
class QShortcut;

namespace ntb::ui {

class ConsoleView;
class HelpWindow;

class CommunicationPanel;
class DeviceFileActions;
class HardwarePanel;
class ModuleConfigurationPanel;
class ModePanel;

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
  // Saves the current configuration to `path`, with the wizard's header
  // texts and choices of its last Finish and the lock choice; the file is the
  // open one from then on.
  bool SaveConfiguration(const QString& path);
  // File -> "New Configuration..." (Ctrl+N): asks before changes are
  // dropped, then opens the off-line window on nothing loaded.
  void NewConfiguration();
  // File -> "Save Configuration" (Ctrl+S): to the open file; asks for a name
  // only when there is none. False when nothing was saved.
  bool Save();
  // File -> "Save Configuration As..." (Ctrl+Shift+S): asks for a name,
  // offering the open file's.
  bool SaveAs();
  // File > "Export I/O Map...": the loaded configuration's I/O map as CSV or
  // an HTML page, where the user chooses.
  void ExportIoMapFile();

  int selectedSlot() const { return session_.selection.selected(); }
  int hoverSlot() const { return session_.selection.hovered(); }
  OfflineWindow* offlineWindow() const;
  EdsWizard* wizard() const;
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
  DeviceView* deviceView() const;
  QMenu* fileMenu() const { return fileMenu_; }
  // The File menu's jobs between the device and a configuration file.
  DeviceFileActions* deviceFiles() const { return deviceFiles_; }
  // The status bar's outcome of the last file operation ("Configuration
  // saved: PATH", "EDS file written: PATH"); empty when there is none.
  QString statusOutcome() const;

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
  // Runs its jobs through the window's own steps (render, questions, results).
  friend class DeviceFileActions;

  void BuildMenus();
  void ConnectPanels();
  void SetUpTabOrder();

  // Link operations.
  using ConnectResult = std::expected<ConnectReport, LinkFailure>;
  void RunConnectJob(bool reset);
  void ApplyConnectResult(const ConnectResult& result, const SessionChange& change);
  // The connect's messages: a changed module arrangement, stored values that did not fit.
  void TellConnectNotices(const ConnectReport& report);
  void EndWithException(const std::string& description);
  // "Cancel" or Escape while connecting: the connect stops at once.
  void CancelConnect();
  void ShowCancel(bool shown);
  // A cancelled connect: the window as it was before it (the session has been put back).
  void RestoreAfterCancel();

  // Rendering of the session state.
  void Render();
  void RenderControls();
  void RenderSlots();
  // The title, its modified mark, the slot marks and the status bar's line
  // of the changes neither downloaded nor saved.
  void RenderChanges();
  void ApplySessionChange(const SessionChange& change);

  // Slot selection.
  void OnSlotHovered(int slot);
  void OnSlotPressed(int slot, int button, PressKind kind);
  void ApplySlotEffects(const SlotEffects& effects);
  void ClearHover();

  // Channel panel.
  // The panel shows choices the selected slot's record does not hold.
  bool PanelHasEdits() const;
  // Asks Set / Discard / Cancel about the channel panel's choices not Set
  // (Set stores them); false: Cancel, nothing may change.
  bool SettleChoicesNotSet(const QString& question);
  // What dropping the configuration now would lose, in words; empty when nothing.
  QString WhatWouldBeLost() const;
  // `question` after what it would lose.
  QString WithLosses(const QString& question) const;
  // Asks `question` (Save / Discard / Cancel, Save the default) when
  // something would be lost; Save sets the channel panel's choices and saves.
  // True when it may go (discarded or saved).
  bool MayDropChanges(const QString& title, const QString& question);
  void ShowPanel();
  void OnChannelChosen(int channel, int position);
  void OnChannelModeChosen(std::uint8_t mode);
  void OnSetClicked();

  // Other controls.
  void OnModeChosen(SessionMode mode);
  void OnPortChosen();
  void OpenOfflineWindow();
  // Shows a configuration saved in the off-line window as the loaded one.
  void ShowOfflineConfiguration(const DeviceModel& model);
  void OnLockChosen(bool lock);
  void OnBuildEds();
  void OpenTimeOutDialog();
  void OpenAbout();
  void OpenConsole();
  void RenderRecentConfigurations();
  void RememberConfiguration(const QString& path);
  // The user guide (F1), from its start or at a section's heading.
  void OpenGuide(const QString& heading = {});
  void SetStatus(const QString& text);
  // `goesWithChange`: the outcome is no longer true once a change is made.
  void ShowOutcome(const QString& text, bool goesWithChange);

  SlotRecord* SelectedRecord();

  Session& session_;
  bool quitAfterOperation_ = false;
  // What a cancelled connect gives back, besides the session.
  struct BeforeConnect {
    QString status;
    std::optional<std::uint8_t> channelMode;
    QPointer<QWidget> focus;
  } beforeConnect_;
  QShortcut* cancelShortcut_ = nullptr;
  bool exitConfirmed_ = false;
  QPointer<TimeOutDialog> timeOutDialog_;
  QPointer<OfflineWindow> offlineWindow_;
  QPointer<EdsWizard> wizard_;
  QPointer<HelpWindow> guide_;
  ConsoleView* console_ = nullptr;  // kept for the session, shown on request
  QMenu* recentMenu_ = nullptr;
  bool geometryRestored_ = false;
  QPointer<QDialog> about_;

  QMenu* fileMenu_ = nullptr;
  QAction* newAction_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* saveAsAction_ = nullptr;
  QAction* exportIoMapAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* timeOutAction_ = nullptr;
  QAction* connectAction_ = nullptr;
  QAction* resetAction_ = nullptr;
  DeviceFileActions* deviceFiles_ = nullptr;

  HardwarePanel* hardware_ = nullptr;
  ModePanel* settingStates_ = nullptr;
  CommunicationPanel* communication_ = nullptr;
  ModuleConfigurationPanel* module_ = nullptr;
  std::vector<QWidget*> hoverClearingAreas_;
  QLabel* changesState_ = nullptr;
  QLabel* outcome_ = nullptr;
  bool outcomeGoesWithChange_ = false;
};

}  // namespace ntb::ui
