#include "ntb/ui/main_window/communication_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "controls/panel_controls.h"

namespace ntb::ui {

CommunicationPanel::CommunicationPanel(QWidget* parent) : QGroupBox(tr("Communication"), parent) {
  setObjectName("CommunicationRegion");
  comPort_ = new QComboBox(this);
  comPort_->setObjectName("ComPort");
  comPort_->setEditable(true);
  comPort_->setInsertPolicy(QComboBox::NoInsert);
  // About as long as a port's usual name ("/dev/ttyUSB0", "COM12"); the box
  // takes the room its row has, longer names scroll in it and read whole in
  // its list.
  comPort_->setMinimumContentsLength(11);
  comPort_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Describe(*comPort_, tr("Choose a serial port or type the path of one"));
  auto* portLabel = new QLabel(tr("P&ort:"), this);
  portLabel->setObjectName("PortLabel");
  portLabel->setBuddy(comPort_);
  rescan_ = new QToolButton(this);
  rescan_->setObjectName("RescanPorts");
  rescan_->setText(tr("&Rescan"));
  Describe(*rescan_, tr("Look for serial ports again, e.g. after plugging in a USB adapter"));
  connect_ = new QPushButton(tr("&Connect"), this);
  connect_->setObjectName("Connect");
  Describe(*connect_, tr("Open the chosen port and read the device: node ID, baud rate, firmware, "
                         "the modules in its slots and its stored configuration"));

  auto* stateLabel = new QLabel(tr("S&tatus:"), this);
  stateLabel->setObjectName("State");
  status_ = ReadOnlyBox("CommunicationState", this);
  stateLabel->setBuddy(status_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("LinkProgress");
  progress_->setRange(0, 100);
  progress_->setTextVisible(true);
  // Room for its "100%" and a bar, not for a long line of its own.
  progress_->setMinimumWidth(2 * progress_->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
  KeepPlaceWhenHidden(progress_);
  phase_ = new QLabel(this);
  phase_->setObjectName("LinkPhase");
  // A long step text takes the room the row has and never widens the window.
  phase_->setMinimumWidth(1);
  KeepPlaceWhenHidden(phase_);
  progress_->setAccessibleName(tr("Progress"));
  // No Alt key of its own: Escape cancels, as in a dialog.
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("CancelConnect");
  Describe(*cancel_, tr("Stop connecting and close the port (Escape); the window stays as it was"));
  cancel_->hide();

  writeEds_ = new QPushButton(tr("Build &EDS File"), this);
  writeEds_->setObjectName("WriteEDS");
  Describe(*writeEds_, tr("Open the wizard for the CANopen communication choices; its Finish downloads "
                          "the configuration (on-line) and writes the EDS file"));
  exitButton_ = new QPushButton(tr("E&xit Program"), this);
  exitButton_->setObjectName("EixtProgram");

  // A port takes effect when chosen from the list or at the connect; typing
  // in the box alone changes nothing.
  connect(comPort_, &QComboBox::activated, this, &CommunicationPanel::portChosen);
  connect(rescan_, &QToolButton::clicked, this, &CommunicationPanel::rescanRequested);
  connect(connect_, &QPushButton::clicked, this, &CommunicationPanel::connectRequested);
  connect(writeEds_, &QPushButton::clicked, this, &CommunicationPanel::buildEdsRequested);
  connect(exitButton_, &QPushButton::clicked, this, &CommunicationPanel::exitRequested);
  connect(cancel_, &QPushButton::clicked, this, &CommunicationPanel::cancelRequested);

  auto* grid = new QGridLayout(this);
  grid->addWidget(portLabel, 0, 0);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(comPort_, 1);
  portRow->addWidget(rescan_);
  portRow->addWidget(connect_);
  grid->addLayout(portRow, 0, 1);
  grid->addWidget(stateLabel, 1, 0);
  // Cancel beside the status it stops ("Connecting..."); the box gives it room.
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(cancel_);
  grid->addLayout(statusRow, 1, 1);
  // The progress and its step share the row of buttons (which wait while a
  // link operation runs): the frame keeps its height, and a laptop screen
  // keeps a line.
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(progress_, 1);
  buttons->addWidget(phase_, 1);
  buttons->addWidget(writeEds_);
  buttons->addWidget(exitButton_);
  grid->addLayout(buttons, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  HideProgress();
}

void CommunicationPanel::SetStatus(const QString& text) { status_->setText(text); }

QString CommunicationPanel::status() const { return status_->text(); }

void CommunicationPanel::StartProgress() {
  progress_->setValue(0);
  phase_->clear();
  progress_->show();
  phase_->show();
}

void CommunicationPanel::SetProgress(const QString& phase, int percent) {
  progress_->setValue(percent);
  phase_->setText(phase);
}

void CommunicationPanel::HideProgress() {
  progress_->hide();
  phase_->hide();
  phase_->clear();
}

void CommunicationPanel::ShowCancel(bool shown) {
  cancel_->setVisible(shown);
  if (shown) cancel_->setFocus(Qt::OtherFocusReason);
}

void CommunicationPanel::Render(const SessionState& session) {
  const bool idle = !session.busy();
  // Off-line, nothing may reach the device.
  for (QWidget* control : std::initializer_list<QWidget*>{comPort_, rescan_, connect_})
    control->setEnabled(idle && session.online());
  for (QWidget* control : std::initializer_list<QWidget*>{writeEds_, exitButton_}) control->setEnabled(idle);
}

void CommunicationPanel::TakeFocus() {
  (comPort_->isEnabled() ? static_cast<QWidget*>(comPort_) : writeEds_)->setFocus(Qt::OtherFocusReason);
}

std::vector<QWidget*> CommunicationPanel::TabOrder() const {
  return {comPort_, rescan_, connect_, status_, writeEds_, exitButton_};
}

}  // namespace ntb::ui
