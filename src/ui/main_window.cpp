#include "ntb/ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ntb/link/eeprom_reset.h"
#include "ntb/config/configuration.h"
#include "ntb/config/offline_setup.h"
#include "ntb/model/catalogue.h"
#include "ntb/ui/about_window.h"
#include "ntb/ui/offline_window.h"
#include "ntb/ui/port_list.h"
#include "ntb/ui/timeout_dialog.h"
#include "ntb/ui/ui_texts.h"

namespace ntb::ui {
namespace {

constexpr int kOnline = 0;
constexpr int kOffline = 1;
constexpr int kLock = 0;

// Keeps a control's place in its layout while it is hidden, so the window
// does not jump as the panel changes.
void KeepPlaceWhenHidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

QLineEdit* ReadOnlyBox(const char* objectName, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(objectName);
  box->setReadOnly(true);
  return box;
}

// "CH 0" to "CH 9", then "CH10" to "CH15".
QString ChannelCaption(int channel) {
  return channel < 10 ? QStringLiteral("CH %1").arg(channel) : QStringLiteral("CH%1").arg(channel);
}

// The port could not be opened: the device was not reached and nothing changed.
bool NothingWasSent(const LinkFailure& failure) {
  return failure.kind == LinkOutcome::NoPortChosen || failure.kind == LinkOutcome::CannotOpen ||
         failure.kind == LinkOutcome::Occupied;
}

bool IsSwitchableModel(const SlotRecord& rec) {
  return rec.family == ModuleFamily::Parallel && (rec.typeCode == 3 || rec.typeCode == 8);
}

}  // namespace

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setObjectName("Main_F");
  setWindowTitle("General Setting");
  BuildMenus();

  auto* central = new QWidget(this);
  central->setObjectName("MainBackground");
  auto* columns = new QHBoxLayout(central);
  auto* left = new QVBoxLayout;
  left->addWidget(BuildHardwareFrame(), 1);
  left->addWidget(BuildSituationFrame());
  columns->addLayout(left, 3);
  columns->addWidget(BuildConfigurationFrame(), 2);
  setCentralWidget(central);
  hoverClearingAreas_[5] = central;
  for (QWidget* area : hoverClearingAreas_) {
    area->setMouseTracking(true);
    area->installEventFilter(this);
  }
  connect(view_, &DeviceView::backgroundHovered, this, &MainWindow::ClearHover);
  connect(view_, &DeviceView::slotHovered, this, &MainWindow::OnSlotHovered);
  connect(view_, &DeviceView::slotPressed, this, &MainWindow::OnSlotPressed);

  LinkRunner& runner = session_.runner;
  connect(&runner, &LinkRunner::started, this, [this] {
    progress_->setValue(0);
    phase_->clear();
    progress_->show();
    phase_->show();
  });
  connect(&runner, &LinkRunner::progressed, this, [this](const QString& phase, int percent) {
    progress_->setValue(percent);
    phase_->setText(phase);
  });
  connect(&runner, &LinkRunner::finished, this, [this] {
    progress_->hide();
    phase_->hide();
    if (quitAfterOperation_) close();
  });

  // The window's load: nothing known, on-line mode, idle controls.
  session_.model.configurationLoaded = false;
  session_.link.SetResponseTimeout(ConsoleLink::kDefaultResponseTimeout);
  HideDevice();
  HideChannelLists();
  setButton_->hide();
  moduleInfo_->hide();
  channelModeFrame_->hide();
  eepStatus_->hide();
  progress_->hide();
  phase_->hide();
  channelModeGroup_->button(0)->setChecked(true);
  lockGroup_->button(kLock)->setChecked(true);
  modeOptions_[kOnline]->setChecked(true);
  OnModeToggled(kOnline);
  status_->clear();
  FillPortList(*comPort_);
  connect(comPort_, &QComboBox::currentTextChanged, this, &MainWindow::OnPortChanged);
  setAcceptDrops(true);
  SetUpTabOrder();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->setObjectName("File");
  QAction* open = fileMenu_->addAction("&Open Configuration...");
  open->setObjectName("OpenConfiguration");
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, "Open Configuration", {}, "Configuration files (*.json);;All files (*)");
    if (!path.isEmpty()) OpenConfiguration(path);
  });
  QAction* save = fileMenu_->addAction("&Save Configuration...");
  save->setObjectName("SaveConfiguration");
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, [this] {
    if (!session_.model.configurationLoaded) {
      session_.messages.Show(this, ToQString(kProgramTitle), ToQString(kNothingToSaveMessage));
      return;
    }
    QString path = QFileDialog::getSaveFileName(this, "Save Configuration", "configuration.json",
                                                "Configuration files (*.json);;All files (*)");
    if (path.isEmpty()) return;
    if (!path.endsWith(".json", Qt::CaseInsensitive) && !QFileInfo(path).fileName().contains('.')) path += ".json";
    SaveConfiguration(path);
  });
  fileMenu_->addSeparator();
  exitAction_ = fileMenu_->addAction("E&xit");
  exitAction_->setObjectName("ExitProgram");
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  QMenu* parameter = menuBar()->addMenu("&Parameter");
  parameter->setObjectName("ParameterSetting");
  timeOutAction_ = parameter->addAction("&TimeOut");
  timeOutAction_->setObjectName("TimeOutSetting");
  connect(timeOutAction_, &QAction::triggered, this, &MainWindow::OpenTimeOutDialog);

  QMenu* hardware = menuBar()->addMenu("&Hardware");
  hardware->setObjectName("Hardware");
  connectAction_ = hardware->addAction("&Connect");
  connectAction_->setObjectName("ConnectButton");
  connect(connectAction_, &QAction::triggered, this, &MainWindow::StartConnect);
  resetAction_ = hardware->addAction("&Reset EEPROM");
  resetAction_->setObjectName("ResetEEPROMButton");
  connect(resetAction_, &QAction::triggered, this, &MainWindow::StartEepromReset);

  QAction* about = menuBar()->addAction("&About");
  about->setObjectName("About");
  connect(about, &QAction::triggered, this, &MainWindow::OpenAbout);
}

QWidget* MainWindow::BuildHardwareFrame() {
  auto* frame = new QGroupBox("Hardware Information");
  frame->setObjectName("Frame1");

  auto* state = new QGroupBox("Hardware State", frame);
  state->setObjectName("CANParameterRegion");
  canBaud_ = ReadOnlyBox("CANBaud", state);
  firmwareVer_ = ReadOnlyBox("FirmwareVer", state);
  canNodeId_ = ReadOnlyBox("CANNodeId", state);
  auto* stateLayout = new QFormLayout(state);
  const std::array<std::pair<const char*, QLineEdit*>, 3> rows = {
      {{"CAN Baud rate", canBaud_}, {"Firmware Ver.", firmwareVer_}, {"NODE ID ", canNodeId_}}};
  for (const auto& [caption, box] : rows) {
    auto* label = new QLabel(caption, state);
    label->setBuddy(box);
    stateLayout->addRow(label, box);
  }

  view_ = new DeviceView(frame);

  eepStatus_ = new QGroupBox("EEPROM Status", frame);
  eepStatus_->setObjectName("EEPStatus");
  KeepPlaceWhenHidden(eepStatus_);
  lockGroup_ = new QButtonGroup(this);
  auto* eepLayout = new QHBoxLayout(eepStatus_);
  const std::array<const char*, 2> lockCaptions = {"&Lock the module setting", "&Unlock"};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(lockCaptions[static_cast<std::size_t>(i)], eepStatus_);
    option->setObjectName(QStringLiteral("EEP_Save_%1").arg(i));
    lockGroup_->addButton(option, i);
    eepLayout->addWidget(option);
  }
  eepLayout->addStretch();
  connect(lockGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) OnLockToggled(id);
  });

  auto* layout = new QVBoxLayout(frame);
  layout->addWidget(state);
  layout->addWidget(view_, 1);
  layout->addWidget(eepStatus_);
  hoverClearingAreas_[0] = frame;
  hoverClearingAreas_[1] = state;
  return frame;
}

QWidget* MainWindow::BuildSituationFrame() {
  auto* frame = new QGroupBox("CANopen Device Situation");
  frame->setObjectName("Frame2");

  auto* states = new QGroupBox("Setting States", frame);
  states->setObjectName("SettingStates");
  modeGroup_ = new QButtonGroup(this);
  auto* statesLayout = new QVBoxLayout(states);
  const std::array<const char*, 2> modeCaptions = {"O&n-line Setting", "O&ff-line Setting"};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(modeCaptions[static_cast<std::size_t>(i)], states);
    option->setObjectName(QStringLiteral("OnOffline_%1").arg(i));
    modeGroup_->addButton(option, i);
    modeOptions_[static_cast<std::size_t>(i)] = option;
    statesLayout->addWidget(option);
  }
  statesLayout->addStretch();
  connect(modeGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) OnModeToggled(id);
  });

  auto* communication = new QGroupBox("Communication", frame);
  communication->setObjectName("CommunicationRegion");
  comPort_ = new QComboBox(communication);
  comPort_->setObjectName("ComPort");
  comPort_->setEditable(true);
  comPort_->setInsertPolicy(QComboBox::NoInsert);
  comPort_->setMinimumContentsLength(18);
  comPort_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  comPort_->setToolTip("Choose a serial port or type the path of one");
  auto* portLabel = new QLabel("&Port:", communication);
  portLabel->setObjectName("PortLabel");
  portLabel->setBuddy(comPort_);
  rescan_ = new QToolButton(communication);
  rescan_->setObjectName("RescanPorts");
  rescan_->setText("&Rescan");
  rescan_->setToolTip("Look for serial ports again");
  connect(rescan_, &QToolButton::clicked, this, &MainWindow::RescanPorts);
  connect_ = new QPushButton("&Connect", communication);
  connect_->setObjectName("Connect");
  connect(connect_, &QPushButton::clicked, this, &MainWindow::StartConnect);

  auto* stateLabel = new QLabel("&Status:", communication);
  stateLabel->setObjectName("State");
  status_ = ReadOnlyBox("CommunicationState", communication);
  stateLabel->setBuddy(status_);
  progress_ = new QProgressBar(communication);
  progress_->setObjectName("LinkProgress");
  progress_->setRange(0, 100);
  progress_->setTextVisible(true);
  KeepPlaceWhenHidden(progress_);
  phase_ = new QLabel(communication);
  phase_->setObjectName("LinkPhase");
  KeepPlaceWhenHidden(phase_);
  progress_->setAccessibleName("Progress");

  writeEds_ = new QPushButton("Build &EDS File", communication);
  writeEds_->setObjectName("WriteEDS");
  connect(writeEds_, &QPushButton::clicked, this, &MainWindow::OnBuildEds);
  exitButton_ = new QPushButton("E&xit Program", communication);
  exitButton_->setObjectName("EixtProgram");
  connect(exitButton_, &QPushButton::clicked, this, &QWidget::close);

  auto* grid = new QGridLayout(communication);
  grid->addWidget(portLabel, 0, 0);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(comPort_, 1);
  portRow->addWidget(rescan_);
  portRow->addWidget(connect_);
  grid->addLayout(portRow, 0, 1);
  grid->addWidget(stateLabel, 1, 0);
  grid->addWidget(status_, 1, 1);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(phase_, 1);
  grid->addLayout(progressRow, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(writeEds_);
  buttons->addWidget(exitButton_);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* layout = new QHBoxLayout(frame);
  layout->addWidget(states);
  layout->addWidget(communication, 1);
  hoverClearingAreas_[2] = frame;
  hoverClearingAreas_[3] = communication;
  return frame;
}

QWidget* MainWindow::BuildConfigurationFrame() {
  auto* frame = new QGroupBox("Module Configuration");
  frame->setObjectName("ConfigurationRegion");

  moduleInfo_ = new QGroupBox("Module Information", frame);
  moduleInfo_->setObjectName("ModuleInfo");
  KeepPlaceWhenHidden(moduleInfo_);
  moduleTypeText_ = ReadOnlyBox("ModuleTypeText", moduleInfo_);
  channelNumberText_ = ReadOnlyBox("ChannelNumberText", moduleInfo_);
  auto* infoLayout = new QFormLayout(moduleInfo_);
  auto* typeLabel = new QLabel("ModuleType", moduleInfo_);
  typeLabel->setObjectName("ModuleTypeLab");
  typeLabel->setBuddy(moduleTypeText_);
  auto* numberLabel = new QLabel("Channel numbers", moduleInfo_);
  numberLabel->setObjectName("ChannelNumberLab");
  numberLabel->setBuddy(channelNumberText_);
  infoLayout->addRow(typeLabel, moduleTypeText_);
  infoLayout->addRow(numberLabel, channelNumberText_);

  channelModeFrame_ = new QGroupBox("Channel Mode", frame);
  channelModeFrame_->setObjectName("ChannelMode");
  KeepPlaceWhenHidden(channelModeFrame_);
  channelModeGroup_ = new QButtonGroup(this);
  auto* modeLayout = new QHBoxLayout(channelModeFrame_);
  const std::array<const char*, 2> captions = {"&Differential", "Single-&ended"};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(captions[static_cast<std::size_t>(i)], channelModeFrame_);
    option->setObjectName(QStringLiteral("SingleEnded_%1").arg(i));
    channelModeGroup_->addButton(option, i);
    modeLayout->addWidget(option);
  }
  modeLayout->addStretch();
  connect(channelModeGroup_, &QButtonGroup::idClicked, this, &MainWindow::OnChannelModeClicked);

  auto* channels = new QGridLayout;
  constexpr int kRows = 8;
  for (int ch = 0; ch < static_cast<int>(kPanelChannels); ++ch) {
    auto* list = new QComboBox(frame);
    list->setObjectName(QStringLiteral("ChannelValue_%1").arg(ch));
    list->setMinimumContentsLength(20);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->installEventFilter(this);
    KeepPlaceWhenHidden(list);
    auto* label = new QLabel(ChannelCaption(ch), frame);
    label->setObjectName(QStringLiteral("SettingChannel_%1").arg(ch));
    label->setBuddy(list);
    KeepPlaceWhenHidden(label);
    channelLists_[static_cast<std::size_t>(ch)] = list;
    channelLabels_[static_cast<std::size_t>(ch)] = label;
    const int column = ch / kRows * 2;
    channels->addWidget(label, ch % kRows, column);
    channels->addWidget(list, ch % kRows, column + 1);
    connect(list, &QComboBox::activated, this, [this, ch](int position) { OnChannelChosen(ch, position); });
  }
  channels->setColumnStretch(1, 1);
  channels->setColumnStretch(3, 1);

  setButton_ = new QPushButton("&Set", frame);
  setButton_->setObjectName("SettingParameter");
  KeepPlaceWhenHidden(setButton_);
  connect(setButton_, &QPushButton::clicked, this, &MainWindow::OnSetClicked);

  auto* top = new QHBoxLayout;
  top->addWidget(moduleInfo_, 1);
  top->addWidget(channelModeFrame_);
  auto* layout = new QVBoxLayout(frame);
  layout->addLayout(top);
  layout->addLayout(channels);
  layout->addWidget(setButton_, 0, Qt::AlignRight);
  layout->addStretch();
  hoverClearingAreas_[4] = frame;
  return frame;
}

void MainWindow::SetUpTabOrder() {
  // Reading order: hardware texts, slots, lock option, mode, port, buttons, channel panel.
  std::vector<QWidget*> order = {canBaud_, firmwareVer_, canNodeId_};
  for (int slot = 0; slot < kSlotButtons; ++slot) order.push_back(view_->slotButton(slot));
  for (QWidget* control : {lockGroup_->button(0), lockGroup_->button(1), static_cast<QAbstractButton*>(modeOptions_[0]),
                           static_cast<QAbstractButton*>(modeOptions_[1])})
    order.push_back(control);
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_, writeEds_, exitButton_})
    order.push_back(control);
  for (int i = 0; i < 2; ++i) order.push_back(channelModeGroup_->button(i));
  for (QComboBox* list : channelLists_) order.push_back(list);
  order.push_back(setButton_);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---- ports and link operations ------------------------------------------

bool MainWindow::onlineMode() const { return modeOptions_[kOnline]->isChecked(); }

void MainWindow::PreselectPort(const QString& path) { SelectPortPath(*comPort_, path); }

void MainWindow::RescanPorts() {
  QStringList kept;
  for (int i = 0; i < comPort_->count(); ++i) kept << comPort_->itemData(i).toString();
  const QString typed = SelectedPortPath(*comPort_);
  if (!typed.isEmpty()) kept << typed;
  {
    // Refilling is no choice of the user's: only the final selection counts.
    const QSignalBlocker block(comPort_);
    FillPortList(*comPort_, kept);
    if (!typed.isEmpty()) SelectPortPath(*comPort_, typed);
  }
  OnPortChanged();
}

void MainWindow::StartConnect() {
  if (session_.runner.busy() || !onlineMode()) return;
  RunConnectJob(false);
}

void MainWindow::StartEepromReset() {
  if (session_.runner.busy() || !onlineMode()) return;
  if (!session_.messages.Ask(this, ToQString(kProgramTitle), ToQString(kResetQuestion), QuestionButtons::OkCancel))
    return;
  RunConnectJob(true);
}

void MainWindow::RunConnectJob(bool reset) {
  // The port and the time-out are taken now; the time-out dialog cannot change them meanwhile.
  session_.link.SelectPort(SelectedPortPath(*comPort_).toStdString());
  ReduceForOperation();
  QPointer<MainWindow> window(this);
  Session* session = &session_;
  session_.runner.Start(
      [session, window, reset, model = session_.model, image = session_.image](const LinkProgress& progress) mutable {
        ConnectResult result = reset ? ResetEeprom(session->link, model, image, progress)
                                     : ConnectDevice(session->link, model, image, progress);
        // A reset cut short leaves the header partly cleared: connect again before a download.
        if (!result && !NothingWasSent(result.error())) model.configurationLoaded = false;
        return [session, window, result = std::move(result), model = std::move(model),
                image = std::move(image)]() mutable {
          session->model = std::move(model);
          session->image = std::move(image);
          if (result) session->connectedPort = session->link.SelectedPort();
          if (window) window->ApplyConnectResult(result);
        };
      },
      [window](const std::string& description) {
        if (window) window->EndWithException(description);
      });
}

void MainWindow::ApplyConnectResult(const ConnectResult& result) {
  // The operation is over: its progress goes before any message is shown.
  progress_->hide();
  phase_->hide();
  if (result) {
    ShowConnectedDevice(*result);
    TellConnectNotices(*result);
    return;
  }
  EndWithFailure(result.error());
  // A port that could not be opened changed nothing: the device shown before stays.
  if (session_.model.configurationLoaded && shownReport_) ShowConnectedDevice(*shownReport_);
}

void MainWindow::ReduceForOperation() {
  if (timeOutDialog_) timeOutDialog_->close();
  for (QAction* action : {connectAction_, resetAction_, timeOutAction_}) action->setEnabled(false);
  SetStatus(ToQString(kConnectingStatus));
  firmwareVer_->clear();
  canNodeId_->clear();
  canBaud_->clear();
  setButton_->hide();
  moduleInfo_->hide();
  channelModeFrame_->hide();
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_, writeEds_, exitButton_,
                                                          modeOptions_[0], modeOptions_[1]})
    control->setEnabled(false);
  HideDevice();
  HideChannelLists();
}

void MainWindow::RestoreIdleControls() {
  const bool online = onlineMode();
  for (QWidget* control : std::initializer_list<QWidget*>{modeOptions_[0], modeOptions_[1], setButton_, writeEds_,
                                                          exitButton_})
    control->setEnabled(true);
  for (QComboBox* list : channelLists_) list->setEnabled(true);
  // The device is out of reach in off-line mode.
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_}) control->setEnabled(online);
  connectAction_->setEnabled(online);
  resetAction_->setEnabled(online);
  timeOutAction_->setEnabled(true);
}

void MainWindow::ShowConnectedDevice(const ConnectReport& report) {
  shownReport_ = report;
  ShowSlots();
  RestoreIdleControls();
  firmwareVer_->setText(ToQString(report.firmwareText));
  canNodeId_->setText(QString::number(report.nodeId));
  SetStatus(ToQString(kConnectedStatus));
  canBaud_->setText(ToQString(report.baudText));
  moduleInfo_->show();
  moduleTypeText_->clear();
  channelNumberText_->clear();
  {
    // The connect has already applied the option to the lock word.
    const QSignalBlocker block(lockGroup_);
    lockGroup_->button(report.lockSelected ? kLock : 1)->setChecked(true);
  }
  eepStatus_->show();
}

void MainWindow::TellConnectNotices(const ConnectReport& report) {
  if (report.downloadIncomplete())
    session_.messages.Show(this, ToQString(kProgramTitle), ToQString(kIncompleteDownloadMessage));
  if (report.arrangementChanged())
    session_.messages.Show(this, ToQString(kProgramTitle), ToQString(kArrangementChangedMessage));
  if (report.nothingStored())
    session_.messages.Show(this, ToQString(kProgramTitle), ToQString(kNoConfigurationStoredMessage));
  for (const std::uint8_t slot : report.mendedSlots)
    session_.messages.Show(this, ToQString(kProgramTitle),
                           QStringLiteral("Slot %1: the stored counter or pulse values do not fit their fields, so "
                                          "the slot got its default settings.")
                               .arg(slot));
}

void MainWindow::EndWithFailure(const LinkFailure& failure) {
  session_.messages.Show(this, ToQString(failure.warningTitle ? kWarningTitle : kProgramTitle),
                         ToQString(failure.message));
  if (failure.statusText) SetStatus(ToQString(*failure.statusText));
  RestoreIdleControls();
}

void MainWindow::EndWithException(const std::string& description) {
  session_.model.configurationLoaded = false;
  session_.messages.Show(this, ToQString(kProgramTitle), QString::fromStdString(description));
  status_->clear();
  RestoreIdleControls();
}

// ---- device view and slot selection -------------------------------------

void MainWindow::ShowSlots() {
  const DeviceModel& model = session_.model;
  view_->ShowPicture(model.slotCount);
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    const bool shown = slot < model.slotCount && index < model.slots.size() && model.slots[index].recognised();
    if (shown) view_->modelLabel(slot)->setText(QString::fromStdString(model.slots[index].label));
    view_->slotButton(slot)->setVisible(shown);
  }
}

void MainWindow::HideDevice() {
  view_->ShowPicture(0);
  DeselectButtons();
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    view_->slotButton(slot)->hide();
    view_->modelLabel(slot)->hide();
  }
  view_->marker()->hide();
  selectedSlot_ = kNoSlotSelected;
  hoverSlot_ = kNoSlotSelected;
}

void MainWindow::DeselectButtons() {
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    view_->slotButton(slot)->setChecked(false);
    view_->SetHighlighted(slot, false);
  }
}

SlotRecord* MainWindow::SelectedRecord() {
  if (selectedSlot_ < 0 || selectedSlot_ >= kSlotButtons) return nullptr;
  const auto index = static_cast<std::size_t>(selectedSlot_);
  return index < session_.model.slots.size() ? &session_.model.slots[index] : nullptr;
}

void MainWindow::ShowModuleKinds(int slot) {
  const SlotRecord& rec = session_.model.slots.at(static_cast<std::size_t>(slot));
  QStringList kinds;
  for (std::size_t bit = 0; bit < kModuleKindNames.size(); ++bit)
    if (rec.functionFlags & (1u << bit)) kinds << ToQString(kModuleKindNames[bit]);
  moduleTypeText_->setText(kinds.join('/'));
  channelNumberText_->setText(QString::number(rec.channelCount));
}

// A slot the window can act on: its button is shown, so the model has its record.
bool MainWindow::SlotShown(int slot) const {
  return view_->slotButton(slot)->isVisible() && static_cast<std::size_t>(slot) < session_.model.slots.size();
}

void MainWindow::OnSlotHovered(int slot) {
  if (session_.runner.busy() || !SlotShown(slot)) return;
  view_->marker()->show();
  if (slot == hoverSlot_ || selectedSlot_ < kNoSlotSelected) return;
  if (hoverSlot_ < kNoSlotSelected) {
    view_->SetHighlighted(hoverSlot_, false);
    view_->modelLabel(hoverSlot_)->hide();
  }
  view_->slotButton(slot)->setFocus();
  view_->SetHighlighted(slot, true);
  view_->modelLabel(slot)->show();
  view_->MoveMarkerTo(slot);
  ShowModuleKinds(slot);
  hoverSlot_ = slot;
}

void MainWindow::ClearHover() {
  if (session_.runner.busy() || selectedSlot_ < kNoSlotSelected || hoverSlot_ >= kNoSlotSelected) return;
  view_->modelLabel(hoverSlot_)->hide();
  view_->SetHighlighted(hoverSlot_, false);
  moduleTypeText_->clear();
  channelNumberText_->clear();
  hoverSlot_ = kNoSlotSelected;
}

void MainWindow::OnSlotPressed(int slot, int button) {
  if (session_.runner.busy() || !SlotShown(slot)) return;
  if (button != 1) {
    if (selectedSlot_ >= kNoSlotSelected) return;
    DeselectButtons();
    view_->modelLabel(selectedSlot_)->hide();
    HideChannelLists();
    setButton_->hide();
    SetStatus(ToQString(kConnectedStatus));
    selectedSlot_ = kNoSlotSelected;
    return;
  }
  if (selectedSlot_ >= kNoSlotSelected) {
    SelectSlot(slot);
  } else if (slot == selectedSlot_) {
    DeselectButtons();
    view_->modelLabel(selectedSlot_)->hide();
    view_->MoveMarkerTo(slot);
    HideChannelLists();
    setButton_->hide();
    SetStatus(ToQString(kConnectedStatus));
    selectedSlot_ = kNoSlotSelected;
  } else {
    view_->modelLabel(selectedSlot_)->hide();
    view_->slotButton(selectedSlot_)->setChecked(false);
    view_->SetHighlighted(selectedSlot_, false);
    view_->MoveMarkerTo(slot);
    setButton_->hide();
    if (!session_.model.slots[static_cast<std::size_t>(slot)].hasChannelPanel()) {
      HideChannelLists();
      SetStatus(ToQString(kConnectedStatus));
    }
    SelectSlot(slot);
  }
  UpdateChannelModeFrame(slot);
}

void MainWindow::SelectSlot(int slot) {
  selectedSlot_ = slot;
  // The slot under the pointer is this one now; another hovered slot lets go.
  if (hoverSlot_ < kNoSlotSelected && hoverSlot_ != slot) {
    view_->modelLabel(hoverSlot_)->hide();
    view_->SetHighlighted(hoverSlot_, false);
  }
  hoverSlot_ = slot;
  view_->modelLabel(slot)->show();
  view_->MoveMarkerTo(slot);
  view_->marker()->show();
  view_->slotButton(slot)->setChecked(true);
  view_->SetHighlighted(slot, true);
  ShowModuleKinds(slot);
  const SlotRecord& rec = session_.model.slots[static_cast<std::size_t>(slot)];
  if (rec.hasChannelPanel()) ShowPanel();
  if (rec.typeCode == kUnrecognisedType)
    session_.messages.Show(this, ToQString(kProgramTitle), ToQString(kNotSupportedMessage));
}

void MainWindow::UpdateChannelModeFrame(int slot) {
  // Only the switchable models show the frame; it never stays up for another module.
  const SlotRecord& rec = session_.model.slots[static_cast<std::size_t>(slot)];
  if (!IsSwitchableModel(rec)) {
    channelModeFrame_->hide();
    return;
  }
  channelModeGroup_->button(rec.channelMode == 1 ? 1 : 0)->setChecked(true);
  channelModeFrame_->show();
}

// ---- channel panel -------------------------------------------------------

void MainWindow::ShowPanel() {
  SlotRecord* rec = SelectedRecord();
  if (!rec) return;
  panel_ = ShowChannelSettings(rec->family, rec->modelName, *rec);
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    QComboBox* list = channelLists_[ch];
    const ChannelList& items = panel_.lists[ch];
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string_view item : items.items) list->addItem(ToQString(item));
    list->setVisible(items.visible());
    channelLabels_[ch]->setVisible(items.visible());
  }
  SyncPanelLists();
  setButton_->setVisible(panel_.setButtonShown);
}

void MainWindow::SyncPanelLists() {
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    const QSignalBlocker block(channelLists_[ch]);
    channelLists_[ch]->setCurrentIndex(panel_.lists[ch].selected);
  }
}

void MainWindow::HideChannelLists() {
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    channelLabels_[ch]->hide();
    channelLists_[ch]->hide();
  }
}

void MainWindow::OnChannelChosen(int channel, int position) {
  if (session_.runner.busy() || !SelectedRecord()) return;
  panel_.Choose(static_cast<std::size_t>(channel), position);
  SyncPanelLists();
}

void MainWindow::OnChannelModeClicked(int index) {
  SlotRecord* rec = SelectedRecord();
  if (session_.runner.busy() || !rec || !IsSwitchableModel(*rec)) return;
  rec->channelMode = static_cast<std::uint8_t>(index);
  ApplyChannelMode(session_.model, static_cast<std::uint8_t>(selectedSlot_));
  ShowPanel();
  channelNumberText_->setText(QString::number(rec->channelCount));
}

void MainWindow::OnSetClicked() {
  SlotRecord* rec = SelectedRecord();
  if (session_.runner.busy() || !rec) return;
  StoreChannelSettings(*rec, panel_);
  SetStatus(ToQString(kSettingOkStatus));
}

// ---- other controls ------------------------------------------------------

void MainWindow::OnModeToggled(int index) {
  if (session_.runner.busy()) return;
  ApplyMode(index, true);
  if (index == kOnline)
    Q_EMIT onlineModeChosen();
  else
    Q_EMIT offlineModeChosen();
}

void MainWindow::ApplyMode(int index, bool openOfflineWindow) {
  session_.model.configurationLoaded = false;
  shownReport_.reset();
  HideDevice();
  canBaud_->clear();
  canNodeId_->clear();
  firmwareVer_->clear();
  moduleInfo_->hide();
  channelModeFrame_->hide();
  eepStatus_->hide();
  setButton_->hide();
  HideChannelLists();
  canNodeId_->setReadOnly(true);
  const bool online = index == kOnline;
  // Off-line, nothing may reach the device: the menu items go with the button.
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_}) control->setEnabled(online);
  connectAction_->setEnabled(online);
  resetAction_->setEnabled(online);
  setButton_->setEnabled(online);
  for (QComboBox* list : channelLists_) list->setEnabled(true);
  if (online) {
    if (offlineWindow_) offlineWindow_->CloseWithoutAsking();
  } else if (openOfflineWindow) {
    OpenOfflineWindow();
  }
}

void MainWindow::OnPortChanged() {
  // Another port may mean another device: its image must never be written
  // into this one. Connect again.
  if (session_.runner.busy() || !onlineMode() || !session_.model.configurationLoaded) return;
  if (SelectedPortPath(*comPort_).toStdString() == session_.connectedPort) return;
  ApplyMode(kOnline, false);
  SetStatus(ToQString(kPortChangedStatus));
}

bool MainWindow::OpenConfiguration(const QString& path) {
  if (session_.runner.busy()) return false;
  const auto config = LoadConfigurationFile(path.toStdString());
  const auto model = config ? BuildOfflineModel(*config) : std::unexpected(config.error());
  if (!model) {
    session_.messages.Show(this, ToQString(kProgramTitle), QString::fromStdString(model.error()));
    return false;
  }
  {
    // The file is an off-line configuration: off-line mode without the off-line window.
    const QSignalBlocker block(modeGroup_);
    modeOptions_[kOffline]->setChecked(true);
  }
  ApplyMode(kOffline, false);
  session_.edsTexts = {config->description, config->createdBy};
  session_.commOptionFlags = static_cast<std::uint8_t>(
      (config->errorControl == ErrorControl::Heartbeat ? CommOptionFlags::Heartbeat : 0) |
      (config->timeStamp ? CommOptionFlags::TimeStamp : 0));
  ShowOfflineConfiguration(*model);
  statusBar()->showMessage(QStringLiteral("Configuration opened: ") + path);
  return true;
}

bool MainWindow::SaveConfiguration(const QString& path) {
  if (session_.runner.busy()) return false;
  if (!session_.model.configurationLoaded) {
    session_.messages.Show(this, ToQString(kProgramTitle), ToQString(kNothingToSaveMessage));
    return false;
  }
  Configuration config = ConfigurationFromModel(session_.model);
  config.description = session_.edsTexts.description;
  config.createdBy = session_.edsTexts.createdBy;
  config.errorControl =
      (session_.commOptionFlags & CommOptionFlags::Heartbeat) ? ErrorControl::Heartbeat : ErrorControl::NodeGuarding;
  config.timeStamp = (session_.commOptionFlags & CommOptionFlags::TimeStamp) != 0;
  if (onlineMode()) config.lock = LockOptionSelected(session_.image);
  const auto saved = SaveConfigurationFile(path.toStdString(), config);
  if (!saved) {
    session_.messages.Show(this, ToQString(kProgramTitle), QString::fromStdString(saved.error()));
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Configuration saved: ") + path);
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() == 1 && urls.front().isLocalFile() && urls.front().toLocalFile().endsWith(".json", Qt::CaseInsensitive))
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenConfiguration(urls.front().toLocalFile());
}

OfflineWindow* MainWindow::offlineWindow() const { return offlineWindow_; }

void MainWindow::OpenOfflineWindow() {
  if (offlineWindow_) return;
  auto* window = new OfflineWindow(session_.messages);
  offlineWindow_ = window;
  connect(window, &OfflineWindow::settingSaved, this, &MainWindow::ShowOfflineConfiguration);
  // After the window has closed: back to on-line mode, as the user agreed.
  connect(window, &OfflineWindow::closedUnsaved, this, [this] { modeOptions_[kOnline]->setChecked(true); },
          Qt::QueuedConnection);
  connect(window, &QObject::destroyed, this, [this] { setEnabled(true); });
  setEnabled(false);  // the main window takes no input meanwhile
  window->show();
  CentreOnScreen(*window);
}

void MainWindow::ShowOfflineConfiguration(const DeviceModel& model) {
  session_.model = model;
  shownReport_.reset();
  setButton_->hide();
  HideChannelLists();
  moduleTypeText_->clear();
  channelNumberText_->clear();
  HideDevice();
  ShowSlots();
  channelModeFrame_->hide();
  moduleInfo_->show();
  // Off-line configurations are prepared for a later download: the channel
  // panel stays usable.
  setButton_->setEnabled(true);
  for (QComboBox* list : channelLists_) list->setEnabled(true);
  firmwareVer_->setText(ToQString(kOfflineFirmwareText));
  canNodeId_->setText(QString::number(model.nodeId));
  canBaud_->setText(ToQString(BaudText(model.baudCode)));
  setEnabled(true);
}

void MainWindow::OnLockToggled(int index) {
  if (session_.runner.busy()) return;
  SetLockOption(session_.image, index == kLock);
}

void MainWindow::OnBuildEds() {
  if (session_.runner.busy()) return;
  if (!session_.model.configurationLoaded) {
    SetStatus(ToQString(kConnectFirstStatus));
    return;
  }
  if (wizard_) return;
  auto* wizard = new CommWizard(session_, onlineMode());
  wizard_ = wizard;
  connect(wizard, &CommWizard::statusChanged, this, &MainWindow::SetStatus);
  connect(wizard, &CommWizard::edsWritten, this,
          [this](const QString& path) { statusBar()->showMessage(QStringLiteral("EDS file written: ") + path); });
  // The main window comes back when the wizard closes, by whatever road.
  connect(wizard, &QObject::destroyed, this, [this] { show(); });
  hide();
  wizard->show();
  CentreOnScreen(*wizard);
}

CommWizard* MainWindow::wizard() const { return wizard_; }

void MainWindow::OpenTimeOutDialog() {
  if (session_.runner.busy() || timeOutDialog_) return;
  auto* dialog = new TimeOutDialog(session_.link.ResponseTimeout(), session_.messages);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  timeOutDialog_ = dialog;
  connect(dialog, &TimeOutDialog::timeOutChosen, this,
          [this](std::int16_t milliseconds) { session_.link.SetResponseTimeout(milliseconds); });
  connect(dialog, &QObject::destroyed, this, [this] { setEnabled(true); });
  setEnabled(false);
  dialog->show();
  CentreOnScreen(*dialog);
}

void MainWindow::OpenAbout() {
  auto* about = new AboutWindow;
  about->show();
  CentreOnScreen(*about);
}

void MainWindow::SetStatus(const QString& text) { status_->setText(text); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!exitConfirmed_) {
    if (!session_.messages.Ask(this, ToQString(kExitQueryTitle), ToQString(kExitQuestion), QuestionButtons::YesNo)) {
      event->ignore();
      return;
    }
    exitConfirmed_ = true;
  }
  if (session_.runner.busy()) {
    // Never cut a device operation short: the program ends when it has.
    quitAfterOperation_ = true;
    SetStatus(ToQString(kClosingAfterOperationStatus));
    event->ignore();
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (QComboBox* list : channelLists_)
      if (watched == list && !session_.runner.busy()) SetStatus(ToQString(kConnectedStatus));
    return false;
  }
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    for (QWidget* area : hoverClearingAreas_)
      if (watched == area) ClearHover();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ntb::ui
