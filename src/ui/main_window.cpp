/*
 * The main window of a Qt tool that shows a CANopen device's hardware state, its module slots and
 * a channel panel for the selected slot, and starts link jobs (connect, EEPROM reset) through a
 * shared Session. The constructor builds three frames, wires the DeviceView slot signals and the
 * LinkRunner started/progressed/finished signals, then puts the session in on-line mode. Most
 * handlers return at once while session_.busy(); the rest ask the Session for a change and pass
 * the returned SessionChange or SlotEffects to ApplySessionChange or ApplySlotEffects, which end
 * in Render and redraw everything from session state. The panel_ copy is rebuilt from the selected
 * SlotRecord and written back only by Set. Closing asks once, waits for a running job and lets the
 * off-line window refuse.
 */
#include "ntb/ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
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
#include <algorithm>

#include "ntb/link/eeprom_reset.h"
#include "ntb/config/configuration.h"
#include "ntb/config/offline_setup.h"
#include "ntb/model/catalogue.h"
#include "ntb/ui/about_window.h"
#include "ntb/ui/file_paths.h"
#include "ntb/ui/offline_window.h"
#include "ntb/ui/port_list.h"
#include "ntb/ui/timeout_dialog.h"
#include "ntb/ui/ui_texts.h"

namespace ntb::ui {
namespace {

// Button ids in modeGroup_ and indices into modeOptions_; RenderControls and OnModeToggled both
// rely on on-line being 0.
constexpr int kOnline = 0;
constexpr int kOffline = 1;
// Id of the "Lock" option in lockGroup_; id 1 is "Unlock".
constexpr int kLock = 0;
// Up to this many channel lists stand in one column; more go in two.
constexpr int kOneColumnLists = 10;

// Keeps a control's place in its layout while it is hidden, so the window
// does not jump as the panel changes.
void KeepPlaceWhenHidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

// Parenting the box gives Qt ownership; callers never delete it.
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

}  // namespace

// The order matters: the Build functions create view_, the lists and every control that the
// connects, tab order and Render below use.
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
  // The status bar is there from the start: its first message does not make the window taller.
  statusBar()->setObjectName("StatusBar");
  // The Build functions fill entries 0 to 4; this fills entry 5. The loop dereferences each entry,
  // so each must be set before it runs.
  hoverClearingAreas_[5] = central;
  for (QWidget* area : hoverClearingAreas_) {
    area->setMouseTracking(true);
    area->installEventFilter(this);
  }
  // Background hover and a move into any hover-clearing area both end in ClearHover, so the lit
  // slot is dropped wherever the pointer leaves the slots.
  connect(view_, &DeviceView::backgroundHovered, this, &MainWindow::ClearHover);
  connect(view_, &DeviceView::slotHovered, this, &MainWindow::OnSlotHovered);
  // Single and double presses go to the same handler; only the PressKind differs.
  connect(view_, &DeviceView::slotPressed, this,
          [this](int slot, int button) { OnSlotPressed(slot, button, PressKind::Single); });
  connect(view_, &DeviceView::slotDoubleClicked, this,
          [this](int slot, int button) { OnSlotPressed(slot, button, PressKind::Double); });

  LinkRunner& runner = session_.runner;
  // Only the controls are redrawn when a job starts, so they are disabled while it runs; the
  // device and slots are redrawn by the finished handler.
  connect(&runner, &LinkRunner::started, this, [this] {
    progress_->setValue(0);
    phase_->clear();
    progress_->show();
    phase_->show();
    RenderControls();
  });
  connect(&runner, &LinkRunner::progressed, this, [this](const QString& phase, int percent) {
    progress_->setValue(percent);
    phase_->setText(phase);
  });
  // A close deferred by closeEvent happens here; exitConfirmed_ is already set, so the user is not
  // asked a second time.
  connect(&runner, &LinkRunner::finished, this, [this] {
    progress_->hide();
    phase_->hide();
    Render();
    if (quitAfterOperation_) close();
  });

  // The window's load: nothing known, on-line mode, idle controls.
  session_.SwitchMode(SessionMode::Online);
  // Set after SwitchMode, so the window starts with the initial time-out whatever the mode switch
  // does.
  session_.responseTimeout = kInitialResponseTimeout;
  progress_->hide();
  phase_->hide();
  channelModeFrame_->hide();
  // Differential is preselected; the frame stays hidden until a slot shows it.
  channelModeGroup_->button(0)->setChecked(true);
  status_->clear();
  FillPortList(*comPort_);
  // A port takes effect when chosen from the list or at the connect; typing
  // in the box alone changes nothing.
  connect(comPort_, &QComboBox::activated, this, &MainWindow::OnPortChosen);
  // Only a single local .json file is accepted; see dragEnterEvent.
  setAcceptDrops(true);
  // Called last because it chains widgets from every frame.
  SetUpTabOrder();
  Render();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->setObjectName("File");
  QAction* open = fileMenu_->addAction("&Open Configuration...");
  openAction_ = open;
  open->setObjectName("OpenConfiguration");
  open->setShortcut(QKeySequence::Open);
  // The busy check covers the shortcut, which still reaches the action whatever state the menu is
  // drawn in. An empty path means the dialog was cancelled.
  connect(open, &QAction::triggered, this, [this] {
    if (session_.busy()) return;
    const QString path =
        QFileDialog::getOpenFileName(this, "Open Configuration", {}, "Configuration files (*.json);;All files (*)");
    if (!path.isEmpty()) OpenConfiguration(path);
  });
  QAction* save = fileMenu_->addAction("&Save Configuration...");
  saveAction_ = save;
  save->setObjectName("SaveConfiguration");
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, [this] {
    if (session_.busy()) return;
    if (!session_.configurationLoaded()) {
      session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), ToQString(kNothingToSaveMessage));
      return;
    }
    QString path = QFileDialog::getSaveFileName(this, "Save Configuration", "configuration.json",
                                                "Configuration files (*.json);;All files (*)");
    if (path.isEmpty()) return;
    // ".json" is added only when the file name has no dot at all: "cfg" becomes "cfg.json",
    // "cfg.txt" stays as typed, and a dot in a folder name does not count because only fileName()
    // is checked.
    if (!path.endsWith(".json", Qt::CaseInsensitive) && !QFileInfo(path).fileName().contains('.')) path += ".json";
    SaveConfiguration(path);
  });
  fileMenu_->addSeparator();
  exitAction_ = fileMenu_->addAction("E&xit");
  exitAction_->setObjectName("ExitProgram");
  // Exit goes through close(), so closeEvent's confirmation and busy handling apply.
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  QMenu* parameter = menuBar()->addMenu("&Parameter");
  parameter->setObjectName("ParameterSetting");
  timeOutAction_ = parameter->addAction("&TimeOut");
  timeOutAction_->setObjectName("TimeOutSetting");
  connect(timeOutAction_, &QAction::triggered, this, &MainWindow::OpenTimeOutDialog);

  QMenu* hardware = menuBar()->addMenu("&Hardware");
  hardware->setObjectName("Hardware");
  // Both this menu item and the Connect button call StartConnect; RenderControls enables and
  // disables them together.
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
  // The frame has no parent yet; the constructor's layout takes it over.
  auto* frame = new QGroupBox("Hardware Information");
  frame->setObjectName("Frame1");

  auto* state = new QGroupBox("Hardware State", frame);
  state->setObjectName("CANParameterRegion");
  canBaud_ = ReadOnlyBox("CANBaud", state);
  firmwareVer_ = ReadOnlyBox("FirmwareVer", state);
  canNodeId_ = ReadOnlyBox("CANNodeId", state);
  auto* stateLayout = new QFormLayout(state);
  // Each caption is made the box's buddy so its label can move focus to the box.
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
  // idToggled fires for the option turned off as well as the one turned on; only the checked call
  // is passed on, so OnLockToggled runs once per change.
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
  // Entries 0 and 1 of the hover-clearing areas; the constructor installs the event filter on
  // them.
  hoverClearingAreas_[0] = frame;
  hoverClearingAreas_[1] = state;
  return frame;
}

QWidget* MainWindow::BuildSituationFrame() {
  auto* frame = new QGroupBox("CANopen Device Situation");
  frame->setObjectName("Frame2");

  auto* states = new QGroupBox("Setting States", frame);
  states->setObjectName("SettingStates");
  // Ids 0 and 1 match kOnline and kOffline; modeOptions_ keeps the same order for RenderControls.
  modeGroup_ = new QButtonGroup(this);
  auto* statesLayout = new QVBoxLayout(states);
  const std::array<const char*, 2> modeCaptions = {"O&n-line Setting", "Off-l&ine Setting"};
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
  // Editable so a path can be typed; NoInsert keeps typed text out of the item list, and
  // SelectedPortPath reads it from the box.
  comPort_->setEditable(true);
  comPort_->setInsertPolicy(QComboBox::NoInsert);
  // Room for 18 characters keeps the box wide enough for a typical port path without following its
  // contents.
  comPort_->setMinimumContentsLength(18);
  comPort_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  comPort_->setToolTip("Choose a serial port or type the path of one");
  auto* portLabel = new QLabel("P&ort:", communication);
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

  auto* stateLabel = new QLabel("S&tatus:", communication);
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
  // The object name is kept exactly as written; code that finds the button by name depends on it.
  exitButton_->setObjectName("EixtProgram");
  connect(exitButton_, &QPushButton::clicked, this, &QWidget::close);

  // Four rows: port, status, progress with phase, then the right-aligned buttons across both
  // columns.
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
  const std::array<const char*, 2> captions = {"&Differential", "Sin&gle-ended"};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(captions[static_cast<std::size_t>(i)], channelModeFrame_);
    option->setObjectName(QStringLiteral("SingleEnded_%1").arg(i));
    channelModeGroup_->addButton(option, i);
    modeLayout->addWidget(option);
  }
  modeLayout->addStretch();
  connect(channelModeGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) OnChannelModeToggled(id);
  });

  // The lists take the width their longest items need, never more: the
  // window stays within a laptop screen.
  auto* channelArea = new QWidget(frame);
  channelArea->setObjectName("ChannelLists");
  channelGrid_ = new QGridLayout(channelArea);
  channelGrid_->setContentsMargins(0, 0, 0, 0);
  // One label and list for each panel channel; all are made now and later shown or hidden by
  // RenderSlots.
  for (int ch = 0; ch < static_cast<int>(kPanelChannels); ++ch) {
    auto* list = new QComboBox(channelArea);
    list->setObjectName(QStringLiteral("ChannelValue_%1").arg(ch));
    list->setMinimumContentsLength(4);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The filter lets eventFilter reset the status text when a list takes focus.
    list->installEventFilter(this);
    auto* label = new QLabel(ChannelCaption(ch), channelArea);
    label->setObjectName(QStringLiteral("SettingChannel_%1").arg(ch));
    label->setBuddy(list);
    channelLists_[static_cast<std::size_t>(ch)] = list;
    channelLabels_[static_cast<std::size_t>(ch)] = label;
    // activated fires only on a user's choice, so setCurrentIndex in SyncPanelLists does not call
    // back into OnChannelChosen.
    connect(list, &QComboBox::activated, this, [this, ch](int position) { OnChannelChosen(ch, position); });
  }

  setButton_ = new QPushButton("&Set", channelArea);
  setButton_->setObjectName("SettingParameter");
  connect(setButton_, &QPushButton::clicked, this, &MainWindow::OnSetClicked);

  // The width each module's longest item needs, as a list of this style draws it.
  QComboBox probe(channelArea);
  // A local probe list, destroyed when this function returns, measures item widths without showing
  // anything.
  probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const ModelOptions& options : AllModelOptions()) {
    // Each module's default panel (built from an empty SlotRecord) gives the items of its first
    // list; only those are measured.
    const ChannelPanel panel = ShowChannelSettings(options.family, options.modelName, SlotRecord{});
    probe.clear();
    for (const std::string_view item : panel.lists[0].items) probe.addItem(ToQString(item));
    // A module with more than kOneColumnLists lists uses the two-column width: a module whose
    // lastChannel is 15 has 16 lists and widens twoColumnListWidth_, one with lastChannel 7 widens
    // oneColumnListWidth_.
    int& width = options.lastChannel + 1 > kOneColumnLists ? twoColumnListWidth_ : oneColumnListWidth_;
    width = std::max(width, probe.sizeHint().width());
  }
  // The area is as wide as the wider of the two arrangements, so the window
  // keeps its width whichever module is shown.
  PlaceChannelLists(static_cast<int>(kPanelChannels));
  int areaWidth = channelGrid_->minimumSize().width();
  for (std::size_t ch = kOneColumnLists; ch < kPanelChannels; ++ch) {
    // Hidden lists take no room in the grid, so lists past the first column are hidden before the
    // one-column arrangement is measured.
    channelLabels_[ch]->hide();
    channelLists_[ch]->hide();
  }
  PlaceChannelLists(kOneColumnLists);
  areaWidth = std::max(areaWidth, channelGrid_->minimumSize().width());
  // The larger of the two minimum widths becomes the area's floor.
  channelArea->setMinimumWidth(areaWidth);

  auto* top = new QHBoxLayout;
  top->addWidget(moduleInfo_, 1);
  top->addWidget(channelModeFrame_);
  auto* layout = new QVBoxLayout(frame);
  layout->addLayout(top);
  layout->addWidget(channelArea);
  layout->addStretch();
  // Entry 4 of the hover-clearing areas.
  hoverClearingAreas_[4] = frame;
  return frame;
}

void MainWindow::PlaceChannelLists(int shown) {
  if (shown <= 0) return;  // nothing to show: the lists keep their places
  const int columns = shown > kOneColumnLists ? 2 : 1;
  // Rows are the shown count divided by the columns, rounded up: 12 shown gives 2 columns of 6
  // rows, 8 shown gives 1 column of 8 rows.
  const int rows = std::max(1, (shown + columns - 1) / columns);
  // Every widget is taken out first so that re-adding with a new row count leaves no widget in two
  // cells.
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    channelGrid_->removeWidget(channelLabels_[ch]);
    channelGrid_->removeWidget(channelLists_[ch]);
  }
  channelGrid_->removeWidget(setButton_);
  for (int ch = 0; ch < static_cast<int>(kPanelChannels); ++ch) {
    // Each list pair takes two grid columns, label then list. With 6 rows, channel 7 goes to row
    // 1, columns 2 and 3. Channels past the shown count still get a cell, in later columns, and
    // stay hidden.
    const int column = ch / rows * 2;
    channelGrid_->addWidget(channelLabels_[static_cast<std::size_t>(ch)], ch % rows, column);
    channelGrid_->addWidget(channelLists_[static_cast<std::size_t>(ch)], ch % rows, column + 1);
  }
  // Columns past the used ones hold only hidden lists and take no room.
  const int listWidth = columns == 1 ? oneColumnListWidth_ : twoColumnListWidth_;
  // Pair columns needed to hold every list, hidden ones included.
  const int columnCount = (static_cast<int>(kPanelChannels) + rows - 1) / rows;
  // The loop also runs over pair columns the grid already has, so widths left by an earlier
  // arrangement with fewer rows are set back to zero.
  for (int c = 0; c < std::max(columnCount, channelGrid_->columnCount() / 2); ++c) {
    const bool used = c < columns;
    channelGrid_->setColumnMinimumWidth(c * 2 + 1, used ? listWidth : 0);
    channelGrid_->setColumnStretch(c * 2 + 1, used ? 1 : 0);
  }
  // The Set button sits on the row under the last list, in the last used list column: grid column
  // 1 for one column, 3 for two.
  channelGrid_->addWidget(setButton_, rows, columns * 2 - 1, Qt::AlignRight);
}

void MainWindow::SetUpTabOrder() {
  // Reading order: hardware texts, slots, lock option, mode, port, status,
  // buttons, module texts, channel panel.
  std::vector<QWidget*> order = {canBaud_, firmwareVer_, canNodeId_};
  // The slot buttons come from the device view, in slot order.
  for (int slot = 0; slot < kSlotButtons; ++slot) order.push_back(view_->slotButton(slot));
  for (QWidget* control : {lockGroup_->button(0), lockGroup_->button(1), static_cast<QAbstractButton*>(modeOptions_[0]),
                           static_cast<QAbstractButton*>(modeOptions_[1])})
    order.push_back(control);
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_, status_, writeEds_,
                                                          exitButton_, moduleTypeText_, channelNumberText_})
    order.push_back(control);
  for (int i = 0; i < 2; ++i) order.push_back(channelModeGroup_->button(i));
  for (QComboBox* list : channelLists_) order.push_back(list);
  order.push_back(setButton_);
  // Each widget is chained to the one before it, giving one tab sequence through the whole list.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---- ports and link operations ------------------------------------------

void MainWindow::PreselectPort(const QString& path) { SelectPortPath(*comPort_, path); }

void MainWindow::RescanPorts() {
  QStringList kept;
  // The ports already listed and any typed path are passed to the refill as kept entries, so a
  // rescan does not lose them.
  for (int i = 0; i < comPort_->count(); ++i) kept << comPort_->itemData(i).toString();
  const QString typed = SelectedPortPath(*comPort_);
  if (!typed.isEmpty()) kept << typed;
  {
    // Refilling is no choice of the user's: only the final selection counts.
    const QSignalBlocker block(comPort_);
    FillPortList(*comPort_, kept);
    // The typed path is selected again so the box shows what the user had.
    if (!typed.isEmpty()) SelectPortPath(*comPort_, typed);
  }
  // The session is told once, after the refill, about the final selection.
  OnPortChosen();
}

void MainWindow::OnPortChosen() {
  if (session_.busy()) return;
  // The SessionChange says whether the loaded device was dropped and which status to show.
  ApplySessionChange(session_.ChoosePort(SelectedPortPath(*comPort_).toStdString()));
}

void MainWindow::StartConnect() {
  // These checks repeat the enabled state RenderControls gives the controls, so a call from any
  // source is refused while busy or off-line.
  if (session_.busy() || !onlineMode()) return;
  RunConnectJob(false);
}

void MainWindow::StartEepromReset() {
  if (session_.busy() || !onlineMode()) return;
  // The reset runs only after the user answers OK.
  if (!session_.messages.Ask(this, ToQString(kProgramTitle), ToQString(kResetQuestion), QuestionButtons::OkCancel))
    return;
  RunConnectJob(true);
}

void MainWindow::RunConnectJob(bool reset) {
  // The job takes the port and the time-out now; nothing changes them while it runs.
  const std::string port = SelectedPortPath(*comPort_).toStdString();
  // A typed port takes effect now: another port than the connected one lets
  // the loaded device go.
  ApplySessionChange(session_.ChoosePort(port));
  // Closing an open time-out dialog keeps a new time-out from being chosen during the job.
  if (timeOutDialog_) timeOutDialog_->close();
  // The QPointer turns null if the window is destroyed, so the completion and failure callbacks
  // skip the window in that case.
  QPointer<MainWindow> window(this);
  Session* session = &session_;
  // Start takes the port and time-out, the job, and a failure handler; the job works on its own
  // copies of the model and image captured here.
  const bool started = session_.runner.Start(
      {port, session_.responseTimeout},
      [session, window, reset, port, model = session_.model, image = session_.image](
          ConsoleLink& link, const LinkProgress& progress) mutable {
        // The same job body serves both operations; reset chooses ResetEeprom over ConnectDevice.
        ConnectResult result =
            reset ? ResetEeprom(link, model, image, progress) : ConnectDevice(link, model, image, progress);
        // The job returns a completion function that carries the result and the worked-on model
        // and image back to the session.
        return [session, window, port, result = std::move(result), model = std::move(model),
                image = std::move(image)]() mutable {
          // The session takes the moved model and image and reports what changed in the window.
          const SessionChange change =
              session->ConnectEnded(result, std::move(model), std::move(image), port);
          if (window) window->ApplyConnectResult(result, change);
        };
      },
      [session, window](const std::string& description) {
        // The session is told first, so it is no longer busy when the window redraws.
        session->JobFailedUnexpectedly();
        if (window) window->EndWithException(description);
      });
  // If the runner did not start, the window is left as it was.
  if (!started) return;
  SetStatus(ToQString(kConnectingStatus));
  // A channel mode choice does not stay on screen across a connect.
  channelModeFrame_->hide();
  Render();
}

void MainWindow::ApplyConnectResult(const ConnectResult& result, const SessionChange& change) {
  // The operation is over: its progress goes before any message is shown.
  progress_->hide();
  phase_->hide();
  ApplySessionChange(change);
  // A successful result carries a report whose notices are shown; a failed one carries a
  // LinkFailure.
  if (result) {
    TellConnectNotices(*result);
    return;
  }
  const LinkFailure& failure = result.error();
  // A failure with warningTitle set is shown as a warning under the warning title; any other as a
  // critical error under the program title.
  session_.messages.Show(this, failure.warningTitle ? MessageKind::Warning : MessageKind::Critical,
                         ToQString(failure.warningTitle ? kWarningTitle : kProgramTitle), ToQString(failure.message));
}

void MainWindow::TellConnectNotices(const ConnectReport& report) {
  // One information box per notice, in the order ConnectNotices gives them.
  for (const std::string& notice : ConnectNotices(report))
    session_.messages.Show(this, MessageKind::Information, ToQString(kProgramTitle), QString::fromStdString(notice));
}

void MainWindow::EndWithException(const std::string& description) {
  progress_->hide();
  phase_->hide();
  channelModeFrame_->hide();
  Render();
  // Cleared after Render, so no connecting text is left once the job has failed.
  status_->clear();
  session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle),
                         QString::fromStdString(UnexpectedErrorText(description)));
}

// ---- rendering -----------------------------------------------------------

void MainWindow::ApplySessionChange(const SessionChange& change) {
  // Module texts and the mode frame are cleared whenever the loaded configuration goes or a device
  // is shown, even the same one again.
  if (change.configurationDropped || change.deviceShown) {
    // A new device, none, or the same one shown afresh: nothing selected.
    channelModeFrame_->hide();
    moduleTypeText_->clear();
    channelNumberText_->clear();
  }
  // The status text changes only when the session supplies one.
  if (change.status) SetStatus(QString::fromStdString(*change.status));
  Render();
}

void MainWindow::Render() {
  // Controls first, then device fields, then slots; RenderSlots reads the panel and selection
  // state that earlier steps leave.
  RenderControls();
  RenderDevice();
  RenderSlots();
}

void MainWindow::RenderControls() {
  const bool idle = !session_.busy();
  const bool online = session_.online();
  {
    // Blocked so that drawing the session's mode does not fire OnModeToggled and switch the mode
    // again.
    const QSignalBlocker block(modeGroup_);
    modeOptions_[online ? kOnline : kOffline]->setChecked(true);
  }
  for (QRadioButton* option : modeOptions_) option->setEnabled(idle);
  // Off-line, nothing may reach the device: the menu items go with the button.
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_})
    control->setEnabled(idle && online);
  // Connect and Reset EEPROM need both an idle session and on-line mode.
  connectAction_->setEnabled(idle && online);
  resetAction_->setEnabled(idle && online);
  for (QAction* action : {timeOutAction_, openAction_, saveAction_}) action->setEnabled(idle);
  for (QWidget* control : std::initializer_list<QWidget*>{writeEds_, exitButton_, setButton_, eepStatus_,
                                                          channelModeFrame_})
    control->setEnabled(idle);
  for (QComboBox* list : channelLists_) list->setEnabled(idle);
}

void MainWindow::RenderDevice() {
  const DeviceModel& model = session_.model;
  // Nothing of the device shows while a job runs or when no configuration is loaded.
  const bool shown = !session_.busy() && session_.configurationLoaded();
  // A slot count of zero empties the picture.
  view_->ShowPicture(shown ? model.slotCount : 0);
  moduleInfo_->setVisible(shown);
  eepStatus_->setVisible(shown && session_.online());
  if (!shown) {
    firmwareVer_->clear();
    canNodeId_->clear();
    canBaud_->clear();
    channelModeFrame_->hide();
  } else if (const auto& report = session_.shownReport(); report && session_.online()) {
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
  // A chosen lock checks id 0; otherwise Unlock (id 1) is checked.
  lockGroup_->button(session_.lockChosen() ? kLock : 1)->setChecked(true);
}

void MainWindow::RenderSlots() {
  const DeviceModel& model = session_.model;
  const SlotSelection& selection = session_.selection;
  const bool shown = !session_.busy() && session_.configurationLoaded();
  for (int slot = 0; slot < kSlotButtons; ++slot) {
    // Slots that cannot be selected are hidden, neither checked nor lit.
    const bool selectable = shown && SlotSelectable(model, slot);
    // The label text is set only for selectable slots, so a hidden slot's label keeps its old
    // text.
    if (selectable) view_->modelLabel(slot)->setText(QString::fromStdString(model.slots[static_cast<std::size_t>(slot)].label));
    view_->slotButton(slot)->setVisible(selectable);
    view_->slotButton(slot)->setChecked(selectable && slot == selection.selected());
    view_->SetHighlighted(slot, selectable && slot == selection.lit());
    // Only the lit slot shows its model label.
    view_->modelLabel(slot)->setVisible(selectable && slot == selection.lit());
  }
  // The marker moves even when hidden, so it is in place when next shown.
  view_->MoveMarkerTo(selection.markerSlot());
  view_->marker()->setVisible(shown && selection.markerShown());
  const int described = selection.described();
  // When the described slot is not selectable but the device is shown and the slot is below
  // kNoSlotSelected, the module texts keep what they last showed.
  if (shown && SlotSelectable(model, described)) {
    ShowModuleKinds(described);
  } else if (!shown || described >= kNoSlotSelected) {
    moduleTypeText_->clear();
    channelNumberText_->clear();
  }
  const SlotRecord* rec = SelectedRecord();
  // The channel lists appear only for a selected slot whose record has a channel panel.
  const bool panelShown = shown && rec && rec->hasChannelPanel();
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    const bool visible = panelShown && panel_.lists[ch].visible();
    channelLists_[ch]->setVisible(visible);
    channelLabels_[ch]->setVisible(visible);
  }
  setButton_->setVisible(panelShown && panel_.setButtonShown);
}

void MainWindow::ShowModuleKinds(int slot) {
  // at() throws on a slot outside the model instead of reading past the end.
  const SlotRecord& rec = session_.model.slots.at(static_cast<std::size_t>(slot));
  QStringList kinds;
  for (std::size_t bit = 0; bit < kModuleKindNames.size(); ++bit)
    if (rec.functionFlags & (1u << bit)) kinds << ToQString(kModuleKindNames[bit]);
  moduleTypeText_->setText(kinds.join('/'));
  channelNumberText_->setText(QString::number(rec.channelCount));
}

// Returns a pointer into model.slots, or nullptr when the selected slot cannot be selected;
// handlers refuse to act on nullptr.
SlotRecord* MainWindow::SelectedRecord() {
  const int slot = session_.selection.selected();
  if (!SlotSelectable(session_.model, slot)) return nullptr;
  return &session_.model.slots[static_cast<std::size_t>(slot)];
}

// ---- slot selection ------------------------------------------------------

void MainWindow::OnSlotHovered(int slot) {
  if (session_.busy()) return;
  // Hover, LeaveSlots and Press all return SlotEffects that ApplySlotEffects turns into widget
  // changes.
  ApplySlotEffects(session_.selection.Hover(session_.model, slot));
}

void MainWindow::ClearHover() {
  if (session_.busy()) return;
  ApplySlotEffects(session_.selection.LeaveSlots());
}

void MainWindow::OnSlotPressed(int slot, int button, PressKind kind) {
  if (session_.busy()) return;
  ApplySlotEffects(
      session_.selection.Press(session_.model, slot, button == 1 ? SlotButton::Left : SlotButton::Other, kind));
}

void MainWindow::ApplySlotEffects(const SlotEffects& effects) {
  // Unchanged effects leave the window as it is.
  if (!effects.changed) return;
  // The panel is rebuilt before RenderSlots, which reads panel_ to decide which lists show.
  if (effects.panelRebuilt) ShowPanel();
  if (effects.statusReset) SetStatus(ToQString(kConnectedStatus));
  const SlotRecord* rec = SelectedRecord();
  if (effects.channelModeFrame == ChannelModeFrame::Hidden) channelModeFrame_->hide();
  if (effects.channelModeFrame == ChannelModeFrame::Shown) {
    // The frame shows the selected record's mode, or the record under the marker when nothing is
    // selected.
    const SlotRecord& clicked = rec ? *rec : session_.model.slots[static_cast<std::size_t>(session_.selection.markerSlot())];
    // Blocked so that drawing the stored mode does not run OnChannelModeToggled.
    const QSignalBlocker block(channelModeGroup_);
    // A mode of 1 checks Single-ended; any other value checks Differential.
    channelModeGroup_->button(clicked.channelMode == 1 ? 1 : 0)->setChecked(true);
    channelModeFrame_->show();
  }
  RenderSlots();
  // The warning comes after the redraw, so the window is up to date behind the message box.
  if (effects.notSupported)
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), ToQString(kNotSupportedMessage));
}

// ---- channel panel -------------------------------------------------------

void MainWindow::ShowPanel() {
  SlotRecord* rec = SelectedRecord();
  if (!rec) return;
  // The panel is a working copy built from the record; changes reach the record only through
  // OnSetClicked.
  panel_ = ShowChannelSettings(rec->family, rec->modelName, *rec);
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    QComboBox* list = channelLists_[ch];
    // Blocked while refilling, so clearing and adding items do not act as choices.
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string_view item : panel_.lists[ch].items) list->addItem(ToQString(item));
  }
  // The lists are arranged for the number of visible ones; with none visible, PlaceChannelLists
  // returns and the old arrangement stays.
  PlaceChannelLists(static_cast<int>(
      std::count_if(panel_.lists.begin(), panel_.lists.end(), [](const ChannelList& l) { return l.visible(); })));
  // After refilling, each list's current item is set from panel_.
  SyncPanelLists();
}

void MainWindow::SyncPanelLists() {
  for (std::size_t ch = 0; ch < kPanelChannels; ++ch) {
    const QSignalBlocker block(channelLists_[ch]);
    // Each list shows the item panel_ holds as selected for its channel.
    channelLists_[ch]->setCurrentIndex(panel_.lists[ch].selected);
  }
}

void MainWindow::OnChannelChosen(int channel, int position) {
  if (session_.busy() || !SelectedRecord()) return;
  // The choice changes panel_ only; every list is then re-synced so all show panel_'s state after
  // it.
  panel_.Choose(static_cast<std::size_t>(channel), position);
  SyncPanelLists();
}

void MainWindow::OnChannelModeToggled(int index) {
  SlotRecord* rec = SelectedRecord();
  // Only switchable models take a new mode; for others the toggle has no effect.
  if (session_.busy() || !rec || !IsSwitchableModel(*rec)) return;
  // The mode is written straight to the record, then applied to the model for the selected slot,
  // and the panel is rebuilt from the result.
  rec->channelMode = static_cast<std::uint8_t>(index);
  ApplyChannelMode(session_.model, static_cast<std::uint8_t>(session_.selection.selected()));
  ShowPanel();
  RenderSlots();
}

void MainWindow::OnSetClicked() {
  SlotRecord* rec = SelectedRecord();
  if (session_.busy() || !rec) return;
  // The only place panel_ is written back to the record.
  StoreChannelSettings(*rec, panel_);
  SetStatus(ToQString(kSettingOkStatus));
}

// ---- other controls ------------------------------------------------------

void MainWindow::OnModeToggled(int index) {
  if (session_.busy()) return;
  // Id 0 (kOnline) means on-line; any other id means off-line.
  const SessionMode mode = index == kOnline ? SessionMode::Online : SessionMode::Offline;
  ApplySessionChange(session_.SwitchMode(mode));
  if (mode == SessionMode::Online) {
    // Going back on-line closes the off-line window without asking about unsaved settings.
    if (offlineWindow_) offlineWindow_->CloseWithoutAsking();
    Q_EMIT onlineModeChosen();
  } else {
    // Opening does nothing if the off-line window is already open.
    OpenOfflineWindow();
    Q_EMIT offlineModeChosen();
  }
}

bool MainWindow::OpenConfiguration(const QString& path) {
  if (session_.busy()) return false;
  const auto config = LoadConfigurationFile(FilePath(path));
  // A load error and a model-building error both end in the same message box.
  const auto model = config ? BuildOfflineModel(*config) : std::unexpected(config.error());
  if (!model) {
    session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle), QString::fromStdString(model.error()));
    return false;
  }
  // The file is an off-line configuration: off-line mode without the off-line window.
  session_.SwitchMode(SessionMode::Offline);
  // The EDS choices come from the opened file.
  session_.edsChoices = SessionState::ChoicesOf(*config);
  // Loads the model into the session and redraws, as a save from the off-line window does.
  ShowOfflineConfiguration(*model);
  statusBar()->showMessage(QStringLiteral("Configuration opened: ") + QDir::toNativeSeparators(path));
  return true;
}

bool MainWindow::SaveConfiguration(const QString& path) {
  if (session_.busy()) return false;
  if (!session_.configurationLoaded()) {
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), ToQString(kNothingToSaveMessage));
    return false;
  }
  // The session supplies what is saved; a failed write shows its error text.
  const auto saved = SaveConfigurationFile(FilePath(path), session_.ConfigurationToSave());
  if (!saved) {
    session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle), QString::fromStdString(saved.error()));
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Configuration saved: ") + QDir::toNativeSeparators(path));
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (session_.busy()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only a drag of exactly one local file ending in .json is accepted.
  if (urls.size() == 1 && urls.front().isLocalFile() && urls.front().toLocalFile().endsWith(".json", Qt::CaseInsensitive))
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // The busy state is checked again, since a job may have started since the drag entered.
  if (session_.busy() || urls.size() != 1 || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenConfiguration(urls.front().toLocalFile());
}

OfflineWindow* MainWindow::offlineWindow() const { return offlineWindow_; }

void MainWindow::OpenOfflineWindow() {
  // At most one off-line window is open at a time.
  if (offlineWindow_) return;
  auto* window = new OfflineWindow(session_.messages, this);
  offlineWindow_ = window;
  // Each save in the off-line window loads its model into this window.
  connect(window, &OfflineWindow::settingSaved, this, &MainWindow::ShowOfflineConfiguration);
  // After the window has closed: back to on-line mode, as the user agreed.
  connect(window, &OfflineWindow::closedUnsaved, this, [this] { modeOptions_[kOnline]->setChecked(true); },
          Qt::QueuedConnection);
  // Shown without modality, so the main window stays usable beside it.
  window->show();
  CentreOnScreen(*window);
}

void MainWindow::ShowOfflineConfiguration(const DeviceModel& model) {
  ApplySessionChange(session_.LoadOfflineConfiguration(model));
}

void MainWindow::OnLockToggled(int index) {
  if (session_.busy()) return;
  // Id 0 chooses lock; id 1 chooses unlock.
  session_.ChooseLock(index == kLock);
}

void MainWindow::OnBuildEds() {
  if (session_.busy()) return;
  if (!session_.configurationLoaded()) {
    // Without a loaded configuration the wizard does not open; the status says what to do first.
    SetStatus(ToQString(kConnectFirstStatus));
    return;
  }
  // At most one wizard exists at a time.
  if (wizard_) return;
  auto* wizard = new CommWizard(session_, onlineMode(), this);
  wizard_ = wizard;
  connect(wizard, &CommWizard::statusChanged, this, &MainWindow::SetStatus);
  connect(wizard, &CommWizard::edsWritten, this,
          [this](const QString& path) { statusBar()->showMessage(QStringLiteral("EDS file written: ") + path); });
  // The main window comes back when the wizard closes, by whatever road.
  connect(wizard, &QObject::destroyed, this, [this] { show(); });
  // The main window is hidden while the wizard is open; the destroyed connection above shows it
  // again.
  hide();
  wizard->show();
  CentreOnScreen(*wizard);
}

CommWizard* MainWindow::wizard() const { return wizard_; }

TimeOutDialog* MainWindow::timeOutDialog() const { return timeOutDialog_; }

void MainWindow::OpenTimeOutDialog() {
  if (session_.busy() || timeOutDialog_) return;
  auto* dialog = new TimeOutDialog(session_.responseTimeout, session_.messages, this);
  // Deleted on close, and also after finished, so every way of ending it removes the dialog.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // However it ends (OK, close box, Escape), it goes.
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  // While set, a second request does nothing.
  timeOutDialog_ = dialog;
  connect(dialog, &TimeOutDialog::timeOutChosen, this,
          [this](std::int16_t milliseconds) { session_.responseTimeout = milliseconds; });
  dialog->show();
  CentreOnScreen(*dialog);
}

void MainWindow::OpenAbout() {
  // No parent: each About window is its own top-level window, and a new one is made on each call.
  auto* about = new AboutWindow;
  about->show();
  CentreOnScreen(*about);
}

void MainWindow::SetStatus(const QString& text) { status_->setText(text); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // The user is asked once; a close deferred until a job ends does not ask again.
  if (!exitConfirmed_) {
    if (!session_.messages.Ask(this, ToQString(kExitQueryTitle), ToQString(kExitQuestion), QuestionButtons::YesNo)) {
      event->ignore();
      return;
    }
    exitConfirmed_ = true;
  }
  // The finished handler sees quitAfterOperation_ and closes the window when the job ends.
  if (session_.busy()) {
    // Never cut a device operation short: the program ends when it has.
    quitAfterOperation_ = true;
    SetStatus(ToQString(kClosingAfterOperationStatus));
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
  // Every other visible top-level window (About, wizard, dialogs) is closed with the main window.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Focus entering a channel list while idle resets the status text; false lets the focus change
  // go on.
  if (event->type() == QEvent::FocusIn) {
    for (QComboBox* list : channelLists_)
      if (watched == list && !session_.busy()) SetStatus(ToQString(kConnectedStatus));
    return false;
  }
  // Pointer movement over any hover-clearing area drops the slot hover.
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    for (QWidget* area : hoverClearingAreas_)
      if (watched == area) ClearHover();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ntb::ui
