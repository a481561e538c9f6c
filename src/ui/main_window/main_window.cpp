#include "ntb/ui/main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QDir>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include "ntb/config/configuration.h"
#include "ntb/config/configured_device.h"
#include "ntb/config/offline_setup.h"
#include "ntb/jobs/link_job.h"
#include "ntb/model/catalogue.h"
#include "ntb/model/device_model.h"
#include "ntb/canopen/io_map.h"
#include "controls/panel_controls.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/dialogs/io_map_export.h"
#include "ntb/ui/drawing/device_view.h"
#include "ntb/ui/viewers/console_view.h"
#include "ntb/ui/dialogs/help_window.h"
#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/main_window/communication_panel.h"
#include "ntb/ui/main_window/device_file_actions.h"
#include "ntb/ui/main_window/hardware_panel.h"
#include "ntb/ui/main_window/module_configuration_panel.h"
#include "ntb/ui/platform/port_list.h"
#include "ntb/ui/main_window/mode_panel.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/window_placement.h"
#include "ntb/ui/platform/file_dialogs.h"

namespace ntb::ui {

namespace {
// Room left on the screen's width for a window manager's borders.
constexpr int kFrameAllowance = 8;
// Margins and spacing of the nested frames, in pixels.
constexpr int kCompactSpacing = 6;
}  // namespace

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setObjectName("Main_F");
  // The console view collects from the start, shown or not.
  console_ = new ConsoleView(session_.messages, this);
  connect(&session_.runner, &LinkRunner::exchanged, console_, &ConsoleView::Append);
  BuildMenus();

  // Where the screen is smaller than the window's content, the content scrolls.
  QWidget* central = ScrollingCentralWidget(*this);
  central->setObjectName("MainBackground");
  hardware_ = new HardwarePanel(central);
  auto* situation = new QGroupBox(tr("CANopen Device Situation"), central);
  situation->setObjectName("Frame2");
  settingStates_ = new ModePanel(situation);
  communication_ = new CommunicationPanel(situation);
  auto* situationLayout = new QHBoxLayout(situation);
  situationLayout->addWidget(settingStates_);
  situationLayout->addWidget(communication_, 1);
  module_ = new ModuleConfigurationPanel(central);

  auto* columns = new QBoxLayout(QBoxLayout::LeftToRight, central);
  auto* left = new QVBoxLayout;
  left->addWidget(hardware_, 1);
  left->addWidget(situation);
  columns->addLayout(left, 3);
  columns->addWidget(module_, 2);
  // A screen narrower than the two columns (a laptop at 150 %) gets them one
  // under the other: the window then scrolls up and down only, never sideways.
  CompactLayouts(*central, kCompactSpacing);
  if (const QScreen* screen = QGuiApplication::primaryScreen();
      screen && central->minimumSizeHint().width() > screen->availableGeometry().width() - kFrameAllowance)
    columns->setDirection(QBoxLayout::TopToBottom);
  // The status bar is there from the start: its first message does not make the window taller.
  statusBar()->setObjectName("StatusBar");
  // What the drawing marks on its slots, in words; messages do not cover it.
  // The outcome of the last file operation ("Configuration saved: ...", "EDS
  // file written: ..."): a widget of its own, so that the status tips of menu
  // items pointed at do not replace it.
  outcome_ = new QLabel(statusBar());
  outcome_->setObjectName("StatusOutcome");
  outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addPermanentWidget(outcome_, 1);
  changesState_ = new QLabel(statusBar());
  changesState_->setObjectName("ChangesState");
  statusBar()->addPermanentWidget(changesState_);
  hoverClearingAreas_ = hardware_->HoverClearingAreas();
  for (QWidget* area : {static_cast<QWidget*>(situation), static_cast<QWidget*>(communication_),
                        static_cast<QWidget*>(module_), central})
    hoverClearingAreas_.push_back(area);
  for (QWidget* area : hoverClearingAreas_) {
    area->setMouseTracking(true);
    area->installEventFilter(this);
  }
  ConnectPanels();

  LinkRunner& runner = session_.runner;
  connect(&runner, &LinkRunner::started, this, [this] {
    communication_->StartProgress();
    RenderControls();
  });
  connect(&runner, &LinkRunner::progressed, communication_, &CommunicationPanel::SetProgress);
  // The job has ended: nothing is left to cancel, also while its result's box is open.
  connect(&runner, &LinkRunner::resultArrived, this, [this] { ShowCancel(false); });
  connect(&runner, &LinkRunner::finished, this, [this] {
    communication_->HideProgress();
    ShowCancel(false);
    Render();
    if (quitAfterOperation_) close();
  });
  // Escape, or "Cancel", stops a connect; the shortcut lives only while one runs.
  cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelShortcut_->setEnabled(false);
  connect(cancelShortcut_, &QShortcut::activated, this, &MainWindow::CancelConnect);
  connect(communication_, &CommunicationPanel::cancelRequested, this, &MainWindow::CancelConnect);

  // The window's load: nothing known, on-line mode, idle controls.
  session_.SwitchMode(SessionMode::Online);
  session_.responseTimeout = kInitialResponseTimeout;
  SetStatus({});
  FillPortList(*communication_->portBox());
  setAcceptDrops(true);
  SetUpTabOrder();
  Render();
  // The user starts at the port.
  communication_->TakeFocus();
  // The size of the whole content (a window shown without one gets two thirds
  // of the screen); CentreOnScreen fits it to a smaller screen.
  resize(sizeHint());
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
  fileMenu_ = menuBar()->addMenu(tr("&File"));
  fileMenu_->setObjectName("File");
  newAction_ = fileMenu_->addAction(tr("&New Configuration..."));
  newAction_->setObjectName("NewConfiguration");
  newAction_->setShortcut(QKeySequence::New);
  newAction_->setStatusTip(tr("Build a configuration off-line, without a device"));
  connect(newAction_, &QAction::triggered, this, &MainWindow::NewConfiguration);
  QAction* open = fileMenu_->addAction(tr("&Open Configuration..."));
  openAction_ = open;
  open->setObjectName("OpenConfiguration");
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] {
    if (session_.busy()) return;
    const QString folder = session_.memory ? session_.memory->configurationFolder() : QString();
    const QString path =
        AskOpenFileName(this, tr("Open Configuration"), folder, tr("Configuration files (*.json);;All files (*)"));
    if (!path.isEmpty()) OpenConfiguration(path);
  });
  saveAction_ = fileMenu_->addAction(tr("&Save Configuration"));
  saveAction_->setObjectName("SaveConfiguration");
  saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  saveAction_->setStatusTip(tr("Save to the open configuration file; asks for a name when there is none"));
  connect(saveAction_, &QAction::triggered, this, &MainWindow::Save);
  saveAsAction_ = fileMenu_->addAction(tr("Save Configuration &As..."));
  saveAsAction_->setObjectName("SaveConfigurationAs");
  saveAsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  connect(saveAsAction_, &QAction::triggered, this, &MainWindow::SaveAs);
  fileMenu_->addSeparator();
  deviceFiles_ = new DeviceFileActions(session_, *this);
  deviceFiles_->AddTo(*fileMenu_);
  fileMenu_->addSeparator();
  exportIoMapAction_ = fileMenu_->addAction(tr("&Export I/O Map..."));
  exportIoMapAction_->setObjectName("ExportIoMap");
  exportIoMapAction_->setStatusTip(
      tr("Write every channel's object, PDO, COB-ID, byte and bit for a master's integrator (CSV or HTML)"));
  connect(exportIoMapAction_, &QAction::triggered, this, &MainWindow::ExportIoMapFile);
  fileMenu_->addSeparator();
  recentMenu_ = fileMenu_->addMenu(tr("&Recent Configurations"));
  recentMenu_->setObjectName("RecentConfigurations");
  RenderRecentConfigurations();
  fileMenu_->addSeparator();
  exitAction_ = fileMenu_->addAction(tr("E&xit"));
  exitAction_->setObjectName("ExitProgram");
  // Ctrl+Q on every system (Windows has no standard Quit key).
  exitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  QMenu* parameter = menuBar()->addMenu(tr("&Parameter"));
  parameter->setObjectName("ParameterSetting");
  timeOutAction_ = parameter->addAction(tr("&TimeOut"));
  timeOutAction_->setObjectName("TimeOutSetting");
  connect(timeOutAction_, &QAction::triggered, this, &MainWindow::OpenTimeOutDialog);

  QMenu* hardware = menuBar()->addMenu(tr("Hard&ware"));
  hardware->setObjectName("Hardware");
  connectAction_ = hardware->addAction(tr("&Connect"));
  connectAction_->setObjectName("ConnectButton");
  connect(connectAction_, &QAction::triggered, this, &MainWindow::StartConnect);
  resetAction_ = hardware->addAction(tr("&Reset EEPROM"));
  resetAction_->setObjectName("ResetEEPROMButton");
  connect(resetAction_, &QAction::triggered, this, &MainWindow::StartEepromReset);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName("ViewMenu");
  QAction* console = view->addAction(tr("&Console"));
  console->setObjectName("ConsoleViewAction");
  console->setToolTip(tr("The serial exchanges of this session, as sent and received"));
  connect(console, &QAction::triggered, this, &MainWindow::OpenConsole);

  // Alt+H opens Help, as in every program; Hardware has Alt+W. F1 opens the guide.
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("HelpMenu");
  QAction* guide = help->addAction(tr("&User Guide"));
  guide->setObjectName("UserGuide");
  guide->setShortcut(QKeySequence::HelpContents);
  guide->setShortcutContext(Qt::ApplicationShortcut);
  connect(guide, &QAction::triggered, this, [this] { OpenGuide(); });
  QAction* keys = help->addAction(tr("&Keyboard Shortcuts"));
  keys->setObjectName("KeyboardShortcuts");
  connect(keys, &QAction::triggered, this, [this] { OpenGuide(kKeyboardSection); });
  QAction* aboutItem = help->addAction(tr("&About"));
  aboutItem->setObjectName("HelpAbout");
  connect(aboutItem, &QAction::triggered, this, &MainWindow::OpenAbout);

  QAction* about = menuBar()->addAction(tr("&About"));
  about->setObjectName("About");
  connect(about, &QAction::triggered, this, &MainWindow::OpenAbout);
}

void MainWindow::ConnectPanels() {
  DeviceView* view = hardware_->view();
  connect(view, &DeviceView::backgroundHovered, this, &MainWindow::ClearHover);
  connect(view, &DeviceView::slotHovered, this, &MainWindow::OnSlotHovered);
  connect(view, &DeviceView::slotPressed, this,
          [this](int slot, int button) { OnSlotPressed(slot, button, PressKind::Single); });
  connect(view, &DeviceView::slotDoubleClicked, this,
          [this](int slot, int button) { OnSlotPressed(slot, button, PressKind::Double); });
  connect(hardware_, &HardwarePanel::lockChosen, this, &MainWindow::OnLockChosen);
  connect(settingStates_, &ModePanel::modeChosen, this, &MainWindow::OnModeChosen);
  connect(communication_, &CommunicationPanel::portChosen, this, &MainWindow::OnPortChosen);
  // The device jobs of the File menu need a port: a typed one counts at once.
  connect(communication_->portBox(), &QComboBox::currentTextChanged, this, &MainWindow::RenderControls);
  connect(communication_, &CommunicationPanel::rescanRequested, this, &MainWindow::RescanPorts);
  connect(communication_, &CommunicationPanel::connectRequested, this, &MainWindow::StartConnect);
  connect(communication_, &CommunicationPanel::buildEdsRequested, this, &MainWindow::OnBuildEds);
  connect(communication_, &CommunicationPanel::exitRequested, this, &QWidget::close);
  connect(module_, &ModuleConfigurationPanel::channelChosen, this, &MainWindow::OnChannelChosen);
  connect(module_, &ModuleConfigurationPanel::channelModeChosen, this, &MainWindow::OnChannelModeChosen);
  connect(module_, &ModuleConfigurationPanel::setRequested, this, &MainWindow::OnSetClicked);
  connect(module_, &ModuleConfigurationPanel::channelListFocused, this, [this] {
    if (!session_.busy()) SetStatus(CoreText(kConnectedStatus));
  });
}

void MainWindow::SetUpTabOrder() {
  // Reading order: hardware texts, slots, lock option, mode, port, status,
  // buttons; the chosen slot's module texts and channel lists right after
  // that slot (after the last slot when none is chosen).
  std::vector<QWidget*> order = hardware_->TabOrder();
  const int selected = session_.selection.selected();
  const int after = selected >= 0 && selected < kSlotButtons ? selected : kSlotButtons - 1;
  const std::vector<QWidget*> channelPanel = module_->TabOrder();
  order.insert(order.begin() + HardwarePanel::kFirstSlotInTabOrder + after + 1, channelPanel.begin(),
               channelPanel.end());
  for (const auto& panelOrder : {settingStates_->TabOrder(), communication_->TabOrder()})
    order.insert(order.end(), panelOrder.begin(), panelOrder.end());
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

DeviceView* MainWindow::deviceView() const { return hardware_->view(); }

// ---- ports and link operations ------------------------------------------

void MainWindow::PreselectPort(const QString& path) { SelectPortPath(*communication_->portBox(), path); }

void MainWindow::RescanPorts() {
  QStringList kept;
  QComboBox* ports = communication_->portBox();
  for (int i = 0; i < ports->count(); ++i) kept << ports->itemData(i).toString();
  const QString typed = SelectedPortPath(*ports);
  if (!typed.isEmpty()) kept << typed;
  {
    // Refilling is no choice of the user's: only the final selection counts.
    const QSignalBlocker block(ports);
    FillPortList(*ports, kept, session_.memory ? session_.memory->lastPort() : QString());
    if (!typed.isEmpty()) SelectPortPath(*ports, typed);
  }
  OnPortChosen();
}

void MainWindow::OnPortChosen() {
  if (session_.busy()) return;
  QComboBox* ports = communication_->portBox();
  const QString path = SelectedPortPath(*ports);
  if (session_.PortChoiceDrops(path.toStdString()) &&
      !MayDropChanges(ToQString(kProgramTitle), tr("Choose %1 and drop them?").arg(path))) {
    // The list shows the port of the device that stays.
    const QSignalBlocker block(ports);
    SelectPortPath(*ports, QString::fromStdString(session_.connectedPort));
    return;
  }
  ApplySessionChange(session_.ChoosePort(path.toStdString()));
}

void MainWindow::StartConnect() {
  if (session_.busy() || !onlineMode()) return;
  if (!MayDropChanges(ToQString(kProgramTitle), tr("Connect again and drop them?"))) return;
  RunConnectJob(false);
}

void MainWindow::StartEepromReset() {
  if (session_.busy() || !onlineMode()) return;
  // One question: the reset and, with it, what it drops.
  if (!session_.messages.Ask(this, ToQString(kProgramTitle), WithLosses(CoreText(kResetQuestion)),
                             QuestionButtons::OkCancel))
    return;
  RunConnectJob(true);
}

void MainWindow::RunConnectJob(bool reset) {
  // The job takes the port and the time-out now; nothing changes them while it runs.
  const std::string port = SelectedPortPath(*communication_->portBox()).toStdString();
  // A connect may be cancelled: what the window shows now comes back then.
  std::optional<SessionState> before;
  if (!reset) {
    before = session_;
    beforeConnect_ = {communication_->status(), module_->ShownChannelMode(), QApplication::focusWidget()};
  }
  // A typed port takes effect now: another port than the connected one lets
  // the loaded device go.
  ApplySessionChange(session_.ChoosePort(port));
  if (timeOutDialog_) timeOutDialog_->close();
  QPointer<MainWindow> window(this);
  Session* session = &session_;
  const bool started = session_.runner.Start(
      {port, session_.responseTimeout, !reset},
      [session, window, reset, port, timeout = session_.responseTimeout, model = session_.model,
       image = session_.image, before = std::move(before)](ConsoleLink& link, const LinkProgress& progress,
                                                           const TracedPort& traced) mutable {
        const jobs::JobLink job{link, port, timeout, [&traced] { return traced.closedByItself(); }};
        ConnectResult result = std::unexpected(LinkFailure{});
        if (reset) {
          jobs::ResetOutcome outcome = jobs::Reset(job, std::move(model), std::move(image), {}, {.progress = progress});
          model = std::move(outcome.model);
          image = std::move(outcome.image);
          if (outcome.failure) result = std::unexpected(std::move(outcome.failure->failure));
          else result = std::move(*outcome.report);
        } else if (auto connected = jobs::Connect(job, model, image, ImageReading::StoreBack, {.progress = progress});
                   connected) {
          result = std::move(*connected);
        } else {
          result = std::unexpected(std::move(connected.error().failure));
        }
        return [session, window, port, result = std::move(result), model = std::move(model),
                image = std::move(image), before = std::move(before)]() mutable {
          if (!result && result.error().kind == LinkOutcome::Cancelled && before) {
            // Cancelled: the session as it was before the connect (the port
            // choice included); the job's copies go.
            static_cast<SessionState&>(*session) = std::move(*before);
            if (window) window->RestoreAfterCancel();
            return;
          }
          const SessionChange change =
              session->ConnectEnded(result, std::move(model), std::move(image), port);
          if (window) window->ApplyConnectResult(result, change);
        };
      },
      [session, window](const std::string& description) {
        session->JobFailedUnexpectedly();
        if (window) window->EndWithException(description);
      });
  if (!started) return;
  SetStatus(CoreText(kConnectingStatus));
  module_->HideChannelMode();
  Render();
  ShowCancel(!reset);
}

void MainWindow::ShowCancel(bool shown) {
  cancelShortcut_->setEnabled(shown);
  communication_->ShowCancel(shown);
}

void MainWindow::CancelConnect() {
  if (!session_.runner.cancellable()) return;
  session_.runner.Cancel();
  ShowCancel(false);
  SetStatus(UiText(kCancellingStatus));
}

void MainWindow::RestoreAfterCancel() {
  communication_->HideProgress();
  ShowCancel(false);
  Render();
  SetStatus(beforeConnect_.status);
  if (beforeConnect_.channelMode) module_->ShowChannelMode(*beforeConnect_.channelMode);
  if (beforeConnect_.focus && beforeConnect_.focus->isEnabled() && beforeConnect_.focus->isVisible())
    beforeConnect_.focus->setFocus(Qt::OtherFocusReason);
  else
    communication_->TakeFocus();
}

void MainWindow::ApplyConnectResult(const ConnectResult& result, const SessionChange& change) {
  // The operation is over: its progress goes before any message is shown.
  communication_->HideProgress();
  ApplySessionChange(change);
  if (result) {
    if (session_.memory) session_.memory->RememberPort(QString::fromStdString(session_.connectedPort));
    TellConnectNotices(*result);
    return;
  }
  ShowLinkFailure(session_.messages, this, result.error());
}

void MainWindow::TellConnectNotices(const ConnectReport& report) {
  for (const std::string& notice : ConnectNotices(report))
    session_.messages.Show(this, MessageKind::Information, ToQString(kProgramTitle), CoreText(notice));
}

void MainWindow::EndWithException(const std::string& description) {
  communication_->HideProgress();
  module_->HideChannelMode();
  Render();
  SetStatus({});
  session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle),
                         QString::fromStdString(UnexpectedErrorText(description)));
}

// ---- rendering -----------------------------------------------------------

void MainWindow::ApplySessionChange(const SessionChange& change) {
  if (change.configurationDropped || change.deviceShown) {
    // A new device, none, or the same one shown afresh: nothing selected, and
    // no message about the configuration that was ("Configuration saved: ...").
    module_->ClearModule();
    ShowOutcome({}, false);
  }
  if (change.status) SetStatus(CoreText(*change.status));
  Render();
}

void MainWindow::Render() {
  RenderControls();
  hardware_->RenderDevice(session_);
  module_->RenderDevice(session_);
  RenderChanges();
}

void MainWindow::RenderChanges() {
  RenderSlots();
  // "line2.json — NTB-3x60 Configurator" for a file, "NTB-3460 node 32 on
  // /dev/ttyUSB0" for a connected device; the mark while a change is
  // neither downloaded nor saved.
  QString subject;
  const bool loaded = session_.configurationLoaded();
  const auto& file = session_.configurationFile();
  const auto& report = session_.shownReport();
  const auto product = ProductName(session_.model.slotCount);
  if (loaded && file) {
    subject = tr("%1[*] — %2").arg(ShownPath(file->filename()), ToQString(kProgramTitle));
  } else if (loaded && report && session_.online() && product) {
    subject = tr("%1 node %2 on %3[*]")
                  .arg(ToQString(*product))
                  .arg(report->nodeId)
                  .arg(QString::fromStdString(session_.connectedPort));
  } else {
    subject = tr("General Setting[*]");
  }
  setWindowTitle(subject);
  const bool changed = loaded && session_.unsavedChanges();
  // "Configuration saved: ..." is no longer so once a new change is made.
  if (changed && outcomeGoesWithChange_) ShowOutcome({}, false);
  setWindowModified(changed);
  changesState_->setText(!changed ? QString()
                         : session_.online() ? tr("Changes not downloaded")
                                             : tr("Changes not saved"));
}

void MainWindow::RenderControls() {
  const bool idle = !session_.busy();
  const bool online = session_.online();
  settingStates_->Render(session_);
  communication_->Render(session_);
  hardware_->SetIdle(idle);
  module_->SetIdle(idle);
  // Off-line, nothing may reach the device: the menu items go with the button.
  connectAction_->setEnabled(idle && online);
  resetAction_->setEnabled(idle && online);
  for (QAction* action : {timeOutAction_, newAction_, openAction_, saveAction_, saveAsAction_, exportIoMapAction_})
    action->setEnabled(idle);
  deviceFiles_->Render(idle, !SelectedPortPath(*communication_->portBox()).isEmpty());
}

void MainWindow::RenderSlots() {
  hardware_->RenderSlots(session_);
  module_->RenderSlots(session_);
  SetUpTabOrder();
}

bool MainWindow::PanelHasEdits() const { return session_.PanelHasEdits(module_->choices()); }

QString MainWindow::WhatWouldBeLost() const {
  QStringList lines;
  if (session_.configurationLoaded() && session_.unsavedChanges())
    lines << (session_.online() ? tr("The configuration has changes not downloaded into the device.")
                                : tr("The configuration has changes not saved."));
  if (PanelHasEdits()) lines << tr("The channel panel has choices not Set.");
  return lines.join('\n');
}

QString MainWindow::WithLosses(const QString& question) const {
  const QString losses = WhatWouldBeLost();
  return losses.isEmpty() ? question : losses + QStringLiteral("\n\n") + question;
}

bool MainWindow::MayDropChanges(const QString& title, const QString& question) {
  if (WhatWouldBeLost().isEmpty()) return true;
  switch (session_.messages.AskToSave(this, title, WithLosses(question))) {
    case SaveAnswer::Cancel:
      return false;
    case SaveAnswer::Discard:
      return true;
    case SaveAnswer::Save:
      // The channel panel's choices are Set first; nothing goes unless saved.
      if (PanelHasEdits()) OnSetClicked();
      return Save();
  }
  return false;
}

void MainWindow::NewConfiguration() {
  if (session_.busy() || offlineWindow_) return;
  if (!MayDropChanges(ToQString(kProgramTitle), tr("Start a new configuration and drop them?"))) return;
  ApplySessionChange(session_.SwitchMode(SessionMode::Offline));
  OpenOfflineWindow();
  Q_EMIT offlineModeChosen();
}

bool MainWindow::Save() {
  if (session_.busy()) return false;
  if (const auto& file = session_.configurationFile(); file && session_.configurationLoaded())
    return SaveConfiguration(ShownPath(*file));
  return SaveAs();
}

void MainWindow::ExportIoMapFile() {
  if (session_.busy()) return;
  if (!session_.configurationLoaded()) {
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle),
                           tr("There is no configuration to map. Connect to a device or open a configuration first."));
    return;
  }
  const QString folder = session_.memory ? session_.memory->configurationFolder() : QString();
  const IoMap map = BuildIoMap(session_.model, RebuildPdoTables(session_.model));
  const QString path = ExportIoMap(this, session_.messages, map, folder);
  if (!path.isEmpty()) SetStatus(tr("I/O map written: %1").arg(QDir::toNativeSeparators(path)));
}

bool MainWindow::SaveAs() {
  if (session_.busy()) return false;
  if (!session_.configurationLoaded()) {
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), UiText(kNothingToSaveMessage));
    return false;
  }
  // The open file's name is offered; else a new name in the last folder.
  QString proposed;
  if (const auto& file = session_.configurationFile()) {
    proposed = ShownPath(*file);
  } else {
    const QString folder = session_.memory ? session_.memory->configurationFolder() : QString();
    proposed = folder.isEmpty() ? QStringLiteral("configuration.json") : folder + QStringLiteral("/configuration.json");
  }
  const QString path = session_.messages.AskSaveFileName(this, tr("Save Configuration"), proposed);
  if (path.isEmpty()) return false;
  return SaveConfiguration(path);
}

SlotRecord* MainWindow::SelectedRecord() {
  const int slot = session_.selection.selected();
  if (!SlotSelectable(session_.model, slot)) return nullptr;
  return &session_.model.slots[static_cast<std::size_t>(slot)];
}

// ---- slot selection ------------------------------------------------------

void MainWindow::OnSlotHovered(int slot) {
  if (session_.busy()) return;
  ApplySlotEffects(session_.selection.Hover(session_.model, slot));
}

void MainWindow::ClearHover() {
  if (session_.busy()) return;
  ApplySlotEffects(session_.selection.LeaveSlots());
}

void MainWindow::OnSlotPressed(int slot, int button, PressKind kind) {
  if (session_.busy()) return;
  const SlotButton which = button == 1 ? SlotButton::Left : SlotButton::Other;
  if (PanelHasEdits()) {
    // Would the press leave the panel? Tried on a copy: the selection stays
    // as it is until the user has answered.
    SlotSelection next = session_.selection;
    const SlotEffects effects = next.Press(session_.model, slot, which, kind);
    if (effects.panelRebuilt || effects.panelHidden) {
      if (!SettleChoicesNotSet(tr("The channel settings of slot %1 are not Set. Set them before leaving the slot?")
                                   .arg(session_.selection.selected()))) {
        RenderSlots();
        return;
      }
    }
  }
  ApplySlotEffects(session_.selection.Press(session_.model, slot, which, kind));
}

void MainWindow::ApplySlotEffects(const SlotEffects& effects) {
  if (!effects.changed) return;
  if (effects.panelRebuilt) ShowPanel();
  if (effects.statusReset) SetStatus(CoreText(kConnectedStatus));
  const SlotRecord* rec = SelectedRecord();
  if (effects.channelModeFrame == ChannelModeFrame::Hidden) module_->HideChannelMode();
  if (effects.channelModeFrame == ChannelModeFrame::Shown) {
    const SlotRecord& clicked = rec ? *rec : session_.model.slots[static_cast<std::size_t>(session_.selection.markerSlot())];
    module_->ShowChannelMode(clicked.channelMode);
  }
  RenderSlots();
  if (effects.notSupported)
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), UiText(kNotSupportedMessage));
}

// ---- channel panel -------------------------------------------------------

void MainWindow::ShowPanel() {
  if (const SlotRecord* rec = SelectedRecord()) module_->ShowSettingsOf(*rec);
}

bool MainWindow::SettleChoicesNotSet(const QString& question) {
  switch (session_.messages.AskAboutPendingEdits(this, ToQString(kProgramTitle), question)) {
    case PendingEditsAnswer::Cancel:
      return false;
    case PendingEditsAnswer::Set:
      OnSetClicked();
      return true;
    case PendingEditsAnswer::Discard:
      return true;
  }
  return false;
}

void MainWindow::OnChannelChosen(int channel, int position) {
  if (session_.busy() || !SelectedRecord()) return;
  module_->Choose(channel, position);
}

void MainWindow::OnChannelModeChosen(std::uint8_t mode) {
  const SlotRecord* rec = SelectedRecord();
  if (!rec) return;
  const std::uint8_t stored = rec->channelMode;
  if (session_.busy()) {
    module_->ShowChannelMode(stored);
    return;
  }
  // The switch rebuilds the panel for the other module variant: choices not
  // Set would go with it.
  if (mode != stored && PanelHasEdits()) {
    // (The panel shows this record's module: its choices are valid for it.)
    if (!SettleChoicesNotSet(
            tr("The channel settings of slot %1 are not Set. Set them before switching the channel mode?")
                .arg(session_.selection.selected()))) {
      // The switch shows the mode that stays; the panel keeps the choices.
      module_->ShowChannelMode(stored);
      return;
    }
  }
  if (!session_.ChooseChannelMode(mode)) return;
  ShowPanel();
  RenderChanges();
}

void MainWindow::OnSetClicked() {
  if (session_.busy() || !session_.StoreChannelPanel(module_->choices())) return;
  SetStatus(UiText(kSettingOkStatus));
  RenderChanges();
}

// ---- other controls ------------------------------------------------------

void MainWindow::OnModeChosen(SessionMode mode) {
  if (session_.busy()) return;
  if (!MayDropChanges(ToQString(kProgramTitle), mode == SessionMode::Offline
                                                    ? tr("Switch to off-line setting and drop them?")
                                                    : tr("Switch to on-line setting and drop them?"))) {
    // The switch shows the mode that stays.
    RenderControls();
    return;
  }
  ApplySessionChange(session_.SwitchMode(mode));
  if (mode == SessionMode::Online) {
    if (offlineWindow_) offlineWindow_->CloseWithoutAsking();
    Q_EMIT onlineModeChosen();
  } else {
    OpenOfflineWindow();
    Q_EMIT offlineModeChosen();
  }
}

bool MainWindow::OpenConfiguration(const QString& path) {
  if (session_.busy()) return false;
  const auto configured = ReadConfiguredDeviceFile(FilePath(path));
  if (!configured) {
    session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle),
                           QString::fromStdString(configured.error()));
    return false;
  }
  if (!MayDropChanges(ToQString(kProgramTitle), tr("Open %1 and drop them?").arg(QFileInfo(path).fileName())))
    return false;
  // The file is an off-line configuration: off-line mode without the off-line
  // window, with every value the file holds (texts, choices, lock).
  ApplySessionChange(session_.OpenConfiguration(*configured, FilePath(path)));
  RememberConfiguration(path);
  ShowOutcome(tr("Configuration opened: %1").arg(QDir::toNativeSeparators(path)), true);
  return true;
}

bool MainWindow::SaveConfiguration(const QString& path) {
  if (session_.busy()) return false;
  if (!session_.configurationLoaded()) {
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), UiText(kNothingToSaveMessage));
    return false;
  }
  const auto saved = SaveConfigurationFile(FilePath(path), session_.ConfigurationToSave());
  if (!saved) {
    session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle), QString::fromStdString(saved.error()));
    return false;
  }
  session_.ConfigurationSaved(FilePath(path));
  RenderChanges();
  RememberConfiguration(path);
  ShowOutcome(tr("Configuration saved: %1").arg(QDir::toNativeSeparators(path)), true);
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (session_.busy()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() == 1 && urls.front().isLocalFile() && urls.front().toLocalFile().endsWith(".json", Qt::CaseInsensitive))
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (session_.busy() || urls.size() != 1 || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenConfiguration(urls.front().toLocalFile());
}

OfflineWindow* MainWindow::offlineWindow() const { return offlineWindow_; }

void MainWindow::OpenOfflineWindow() {
  if (offlineWindow_) return;
  auto* window = new OfflineWindow(session_.messages, this);
  offlineWindow_ = window;
  connect(window, &OfflineWindow::settingSaved, this, &MainWindow::ShowOfflineConfiguration);
  // After the window has closed: back to on-line mode, as the user agreed.
  connect(window, &OfflineWindow::closedUnsaved, this, [this] { settingStates_->Choose(SessionMode::Online); },
          Qt::QueuedConnection);
  window->show();
  CentreOnScreen(*window);
}

void MainWindow::ShowOfflineConfiguration(const DeviceModel& model) {
  ApplySessionChange(session_.LoadOfflineConfiguration(model));
}

void MainWindow::OnLockChosen(bool lock) {
  if (session_.busy()) return;
  session_.ChooseLock(lock);
  RenderChanges();
}

void MainWindow::OnBuildEds() {
  if (session_.busy()) return;
  if (!session_.configurationLoaded()) {
    SetStatus(UiText(kConnectFirstStatus));
    return;
  }
  if (wizard_) return;
  auto* wizard = new EdsWizard(session_, onlineMode(), this);
  wizard_ = wizard;
  connect(wizard, &EdsWizard::statusChanged, this, &MainWindow::SetStatus);
  connect(wizard, &EdsWizard::edsWritten, this,
          [this](const QString& path) { ShowOutcome(tr("EDS file written: %1").arg(path), false); });
  // The main window stays in sight beside the wizard (which is modal to it);
  // the focus comes back to it when the wizard closes, by whatever road.
  connect(wizard, &QObject::destroyed, this, [this] {
    RenderChanges();
    communication_->TakeFocus();
  });
  wizard->show();
  CentreOnScreen(*wizard);
}

EdsWizard* MainWindow::wizard() const { return wizard_; }

TimeOutDialog* MainWindow::timeOutDialog() const { return timeOutDialog_; }

void MainWindow::OpenTimeOutDialog() {
  if (session_.busy() || timeOutDialog_) return;
  auto* dialog = new TimeOutDialog(session_.responseTimeout, session_.messages, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // However it ends (OK, close box, Escape), it goes.
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  timeOutDialog_ = dialog;
  connect(dialog, &TimeOutDialog::timeOutChosen, this,
          [this](std::int16_t milliseconds) {
            session_.responseTimeout = milliseconds;
            if (session_.memory) session_.memory->RememberResponseTimeout(milliseconds);
          });
  dialog->show();
  CentreOnScreen(*dialog);
}

void MainWindow::RestoreMemory() {
  AppMemory* memory = session_.memory;
  if (!memory) return;
  if (const auto timeout = memory->responseTimeout()) session_.responseTimeout = *timeout;
  if (const QString folder = memory->edsFolder(); QFileInfo(folder).isDir()) session_.edsFolder = folder.toStdString();
  if (const QString port = memory->lastPort(); !port.isEmpty()) {
    // The port used last comes first in the list, and is chosen.
    QComboBox* ports = communication_->portBox();
    {
      const QSignalBlocker block(ports);
      FillPortList(*ports, {}, port);
    }
    PreselectPort(port);
  }
  RenderRecentConfigurations();
  // Back where it was, when that is on a screen of this machine; else centred.
  if (restoreGeometry(memory->mainWindowGeometry())) {
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen || !screen->availableGeometry().contains(frameGeometry())) CentreOnScreen(*this);
    geometryRestored_ = true;
  }
}

void MainWindow::RenderRecentConfigurations() {
  recentMenu_->clear();
  const QStringList recent = session_.memory ? session_.memory->recentConfigurations() : QStringList();
  for (int i = 0; i < recent.size(); ++i) {
    // "&1 line2.json", its full path in the status tip.
    QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(recent[i]).fileName()));
    action->setObjectName(QStringLiteral("RecentConfiguration_%1").arg(i));
    action->setStatusTip(QDir::toNativeSeparators(recent[i]));
    action->setToolTip(QDir::toNativeSeparators(recent[i]));
    connect(action, &QAction::triggered, this, [this, path = recent[i]] {
      if (!session_.busy()) OpenConfiguration(path);
    });
  }
  recentMenu_->setEnabled(!recent.isEmpty());
}

void MainWindow::RememberConfiguration(const QString& path) {
  if (!session_.memory) return;
  session_.memory->RememberConfiguration(path);
  RenderRecentConfigurations();
}

HelpWindow* MainWindow::guide() const { return guide_; }

ConsoleView* MainWindow::console() const { return console_; }

void MainWindow::OpenConsole() {
  console_->show();
  console_->raise();
  console_->activateWindow();
}

void MainWindow::OpenGuide(const QString& heading) {
  if (!guide_) guide_ = new HelpWindow(this);
  guide_->ShowSection(heading);
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}

void MainWindow::OpenAbout() {
  // One About window: asked again, the open one comes to the front.
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  auto* about = new AboutWindow(this);
  about_ = about;
  about->show();
  CentreOnScreen(*about);
}

void MainWindow::SetStatus(const QString& text) { communication_->SetStatus(text); }

void MainWindow::ShowOutcome(const QString& text, bool goesWithChange) {
  outcome_->setText(text);
  outcomeGoesWithChange_ = goesWithChange && !text.isEmpty();
}

QString MainWindow::statusOutcome() const { return outcome_->text(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!exitConfirmed_) {
    // One question, and only when something would be lost: Save, Discard or Cancel.
    if (!MayDropChanges(UiText(kExitQueryTitle), UiText(kExitQuestion))) {
      event->ignore();
      return;
    }
    exitConfirmed_ = true;
  }
  if (session_.busy()) {
    // Never cut a device operation short: the program ends when it has. A
    // connect writes nothing, so it is cancelled rather than waited for.
    session_.runner.Cancel();
    quitAfterOperation_ = true;
    SetStatus(UiText(kClosingAfterOperationStatus));
    event->ignore();
    return;
  }
  // The off-line window may ask whether its unsaved parameters go; Cancel
  // there keeps both windows (and the next close asks again).
  if (offlineWindow_ && !offlineWindow_->close()) {
    exitConfirmed_ = false;
    event->ignore();
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  if (session_.memory) session_.memory->RememberMainWindowGeometry(saveGeometry());
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    for (QWidget* area : hoverClearingAreas_)
      if (watched == area) ClearHover();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ntb::ui
