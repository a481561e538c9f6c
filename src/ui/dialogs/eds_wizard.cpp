#include "ntb/ui/dialogs/eds_wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "ntb/canopen/dcf_writer.h"
#include "ntb/canopen/eds_file.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/jobs/eds_output.h"
#include "ntb/jobs/link_job.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/link/download.h"
#include "ntb/util/replace_file.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/dialogs/dcf_boot_panel.h"
#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/viewers/module_viewer.h"
#include "ntb/ui/viewers/object_viewer.h"
#include "ntb/ui/dialogs/io_map_export.h"
#include "ntb/ui/viewers/pdo_viewer.h"
#include "ntb/ui/main_window/session.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/file_dialogs.h"
#include "controls/panel_controls.h"

namespace ntb::ui {
namespace {

QLineEdit* NumberBox(const char* objectName, QWidget* parent) {
  auto* box = new QLineEdit("0", parent);
  box->setObjectName(objectName);
  return box;
}

// The box is at least wide enough to show `longest` whole, at any scale.
void FitText(QLineEdit& box, const QString& longest) {
  QStyleOptionFrame option;
  option.initFrom(&box);
  option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
  const QFontMetrics metrics(box.font());
  const QMargins margins = box.textMargins();
  // QLineEdit keeps 2 pixels beside the text on either side; half a character more for the cursor.
  const QSize text(metrics.horizontalAdvance(longest) + margins.left() + margins.right() + 2 * 2 +
                       metrics.averageCharWidth() / 2 + 1,
                   metrics.height());
  box.setMinimumWidth(box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &box).width());
}

// A caption label made the buddy of its field, with the object name the window gives it.
QLabel* Caption(const char* objectName, const QString& text, QWidget* field, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setBuddy(field);
  return label;
}

template <typename Viewer, typename Data>
void Reopen(QPointer<QWidget>& slot, const Data& data, QWidget* wizard) {
  // An open viewer is replaced by a new one on the current data.
  if (slot) slot->close();
  auto* viewer = new Viewer(data, wizard);
  slot = viewer;
  viewer->show();
  CentreOnScreen(*viewer);
}

}  // namespace

std::filesystem::path DefaultEdsFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  return FilePath(documents);
}

EdsWizard::EdsWizard(Session& session, bool online, QWidget* parent)
    : QDialog(parent), session_(session), online_(online) {
  setObjectName("COPEDS_F");
  setWindowModality(Qt::WindowModal);
  setWindowTitle(tr("EDS File Information"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* edsRegion = new QGroupBox(tr("EDS File Information"), this);
  edsRegion->setObjectName("EDSRegion");
  auto* edsForm = new QFormLayout(edsRegion);
  for (int i = 0; i < 2; ++i) {
    edsInfo_[static_cast<std::size_t>(i)] = new QLineEdit(edsRegion);
    edsInfo_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("EDSInfo_%1").arg(i));
  }
  edsForm->addRow(Caption("Label6", tr("&Description:"), edsInfo_[0], edsRegion), edsInfo_[0]);
  edsForm->addRow(Caption("Label5", tr("Created B&y:"), edsInfo_[1], edsRegion), edsInfo_[1]);

  auto* syncFrame = new QGroupBox(tr("SYNC Protocol"), this);
  syncFrame->setObjectName("Frame2");
  sync_ = NumberBox("SYNC_t", syncFrame);
  FitText(*sync_, QStringLiteral("4294967295"));  // the longest SYNC window, 32 bits
  auto* syncForm = new QFormLayout(syncFrame);
  syncForm->addRow(Caption("Label3", tr("&Synchronous Window Length (1us)"), sync_, syncFrame), sync_);

  auto* timeFrame = new QGroupBox(tr("Time Protocol"), this);
  timeFrame->setObjectName("Frame3");
  timeStamp_ = new QButtonGroup(this);
  auto* timeLayout = new QVBoxLayout(timeFrame);
  const std::array<const char*, 2> timeCaptions = {QT_TR_NOOP("&None (default)"), QT_TR_NOOP("&Time Stamp Protocol")};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(tr(timeCaptions[static_cast<std::size_t>(i)]), timeFrame);
    option->setObjectName(QStringLiteral("TimeStamp_%1").arg(i));
    timeStamp_->addButton(option, i);
    timeLayout->addWidget(option);
  }
  connect(timeStamp_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (checked) choices_.timeStamp = index == 1;
  });

  auto* errorFrame = new QGroupBox(tr("Error Control Protocol"), this);
  errorFrame->setObjectName("Frame1");
  errorControl_ = new QButtonGroup(this);
  auto* errorLayout = new QVBoxLayout(errorFrame);
  auto* optionRow = new QHBoxLayout;
  const std::array<const char*, 2> errorCaptions = {QT_TR_NOOP("Node &Guarding Protocol"), QT_TR_NOOP("&Heartbeat Protocol")};
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(tr(errorCaptions[static_cast<std::size_t>(i)]), errorFrame);
    option->setObjectName(QStringLiteral("ErrControl_%1").arg(i));
    errorControl_->addButton(option, i);
    optionRow->addWidget(option);
  }
  optionRow->addStretch();
  errorLayout->addLayout(optionRow);
  for (int i = 0; i < 2; ++i) {
    auto* frame = new QGroupBox(tr("Parameter Setting"), errorFrame);
    frame->setObjectName(QStringLiteral("ParameterSetting_frame_%1").arg(i));
    parameterFrames_[static_cast<std::size_t>(i)] = frame;
    errorLayout->addWidget(frame);
  }
  guardTime_[0] = NumberBox("GuardTime_T_0", parameterFrames_[0]);
  guardTime_[1] = NumberBox("GuardTime_T_1", parameterFrames_[0]);
  auto* guardForm = new QFormLayout(parameterFrames_[0]);
  guardForm->addRow(Caption("Label1", tr("G&uard Time (1ms)"), guardTime_[0], parameterFrames_[0]), guardTime_[0]);
  guardForm->addRow(Caption("Label2", tr("&Life factor"), guardTime_[1], parameterFrames_[0]), guardTime_[1]);
  heartbeat_ = NumberBox("Heartbeat_T", parameterFrames_[1]);
  auto* heartbeatForm = new QFormLayout(parameterFrames_[1]);
  heartbeatForm->addRow(
      Caption("Label4", tr("&Consumer Heartbeat Time (1ms)"), heartbeat_, parameterFrames_[1]), heartbeat_);
  connect(errorControl_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (checked) OnErrorControl(index);
  });

  auto* fileFrame = new QGroupBox(tr("EDS File"), this);
  fileFrame->setObjectName("EdsFileRegion");
  folder_ = new QLineEdit(fileFrame);
  folder_->setObjectName("EdsFolder");
  folder_->setReadOnly(true);
  // Chosen through "Choose...", not typed: it looks read-only and keeps its
  // focus and text for the keyboard and screen readers.
  ShowReadOnly(*folder_);
  chooseFolder_ = new QPushButton(tr("Ch&oose..."), fileFrame);
  chooseFolder_->setObjectName("ChooseEdsFolder");
  Describe(*chooseFolder_, tr("Choose the folder the EDS file is written to"));
  connect(chooseFolder_, &QPushButton::clicked, this, &EdsWizard::ChooseFolder);
  strict_ = new QCheckBox(tr("Strict CiA &306"), fileFrame);
  strict_->setObjectName("StrictCiA306");
  strict_->setToolTip(tr("The flavour generic CANopen libraries and master tools read: no ProductNumber line, "
                         "object counts in decimal, COB-IDs relative to the node ID, the PDO mapping fixed"));
  dcf_ = new QCheckBox(tr("&Write DCF file"), fileFrame);
  dcf_->setObjectName("WriteDcfFile");
  dcf_->setToolTip(tr("Also write the device configuration file COPn<node>.dcf beside the EDS file"));
  connect(dcf_, &QCheckBox::toggled, this, [this] { ShowEdsFile(); });
  dcfBootUp_ = new DcfBootPanel(this);
  // The whole path Finish writes, and a word when a file is there already.
  edsFile_ = ReadOnlyBox("EdsFile", fileFrame);
  replaces_ = new QLabel(tr("Replaces the existing file"), fileFrame);
  replaces_->setObjectName("EdsFileReplaces");
  KeepPlaceWhenHidden(replaces_);
  replaces_->hide();
  // In the same place: a folder of that name in the way, a folder the system
  // will not write into, told before Finish.
  fileProblem_ = new QLabel(fileFrame);
  fileProblem_->setObjectName("EdsFileProblem");
  fileProblem_->setWordWrap(true);
  fileProblem_->hide();
  auto* fileLayout = new QGridLayout(fileFrame);
  fileLayout->addWidget(Caption("EdsFolderLabel", tr("Fold&er:"), folder_, fileFrame), 0, 0);
  fileLayout->addWidget(folder_, 0, 1);
  fileLayout->addWidget(chooseFolder_, 0, 2);
  auto* fileCaption = new QLabel(tr("File:"), fileFrame);
  fileCaption->setObjectName("EdsFileLabel");
  fileCaption->setBuddy(edsFile_);
  fileLayout->addWidget(fileCaption, 1, 0);
  fileLayout->addWidget(edsFile_, 1, 1, 1, 2);
  fileLayout->addWidget(replaces_, 2, 1, 1, 2);
  fileLayout->addWidget(fileProblem_, 2, 1, 1, 2);
  fileLayout->addWidget(strict_, 3, 0, 1, 3);
  fileLayout->addWidget(dcf_, 4, 0, 1, 3);
  fileLayout->setColumnStretch(1, 1);

  auto* pdoButton = new QPushButton(tr("&PDO Information"), this);
  pdoButton->setObjectName("ShowSettingResult");
  connect(pdoButton, &QPushButton::clicked, this, [this] {
    if (pdoViewer_) pdoViewer_->close();
    // The I/O map of what the wizard writes: the notes under the grid, the export.
    const IoMap ioMap = BuildIoMap(session_.model, pdos_);
    auto* viewer = new PdoViewer(pdos_, ioMap, [this, ioMap] { ExportIoMap(pdoViewer_, session_.messages, ioMap, folder_->text()); }, this);
    pdoViewer_ = viewer;
    viewer->show();
    CentreOnScreen(*viewer);
  });
  auto* objectButton = new QPushButton(tr("Device &Information"), this);
  objectButton->setObjectName("ShowObjDictionary");
  connect(objectButton, &QPushButton::clicked, this, [this] { Reopen<ObjectViewer>(objectViewer_, session_.model, this); });
  auto* moduleButton = new QPushButton(tr("Slot &module Information"), this);
  moduleButton->setObjectName("ShowVsio");
  connect(moduleButton, &QPushButton::clicked, this, [this] { Reopen<ModuleViewer>(moduleViewer_, session_.model, this); });

  back_ = new QPushButton(tr("Bac&k"), this);
  back_->setObjectName("BackButton");
  Describe(*back_, tr("Close the wizard without downloading or writing anything"));
  connect(back_, &QPushButton::clicked, this, &QWidget::close);
  // No Alt key: Alt+F opens the main window's File menu, and that habit must
  // not start a download. Ctrl+Enter presses it from the keyboard.
  finish_ = new QPushButton(tr("Finish"), this);
  finish_->setObjectName("FinishButton");
  Describe(*finish_, online_ ? tr("Download the configuration into the device, then write the EDS file (Ctrl+Enter)")
                             : tr("Write the EDS file (Ctrl+Enter)"));
  connect(finish_, &QPushButton::clicked, this, &EdsWizard::OnFinish);

  progress_ = new QProgressBar(this);
  progress_->setObjectName("LinkProgress");
  progress_->setRange(0, 100);
  progress_->setAccessibleName(tr("Progress"));
  phase_ = new QLabel(this);
  phase_->setObjectName("LinkPhase");
  for (QWidget* widget : std::initializer_list<QWidget*>{progress_, phase_}) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->hide();
  }
  connect(&session_.runner, &LinkRunner::progressed, this, [this](const QString& phase, int percent) {
    progress_->setValue(percent);
    phase_->setText(phase);
  });

  auto* protocols = new QHBoxLayout;
  protocols->addWidget(syncFrame, 1);
  protocols->addWidget(timeFrame);
  auto* viewers = new QHBoxLayout;
  viewers->addWidget(pdoButton);
  viewers->addWidget(objectButton);
  viewers->addWidget(moduleButton);
  viewers->addStretch();
  auto* ending = new QHBoxLayout;
  ending->addWidget(progress_, 1);
  ending->addWidget(phase_, 1);
  ending->addWidget(back_);
  ending->addWidget(finish_);
  auto* layout = new QVBoxLayout(ScrollingContent(*this));
  layout->addWidget(edsRegion);
  layout->addLayout(protocols);
  layout->addWidget(errorFrame);
  layout->addWidget(dcfBootUp_);
  // The file, the viewers and Back/Finish stay in view below the part that
  // scrolls on a small screen (150 % on a laptop), also while the download's
  // progress and the file's notes take room.
  auto* footer = new QWidget(this);
  footer->setObjectName("WizardFooter");
  auto* footerLayout = new QVBoxLayout(footer);
  const QMargins margins = layout->contentsMargins();
  footerLayout->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
  footerLayout->addWidget(fileFrame);
  footerLayout->addLayout(viewers);
  footerLayout->addLayout(ending);
  this->layout()->addWidget(footer);

  // Finish writes the device: it takes an explicit press (mouse, Space, Ctrl+Enter).
  // No button is the default, so Enter in a text field presses none.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  // Opening: the choices the configuration holds (a file's texts, error
  // control and time stamp, or those of the last Finish), the PDO set rebuilt
  // from the model.
  pdos_ = RebuildPdoTables(session_.model);
  dcfBootUp_->ShowPdos(pdos_);
  dcfBootUp_->FollowCheckBox(*dcf_);
  choices_ = session_.edsChoices;
  edsInfo_[0]->setText(QString::fromStdString(choices_.texts.description));
  edsInfo_[1]->setText(QString::fromStdString(choices_.texts.createdBy));
  const int errorControl = choices_.errorControl == ErrorControl::Heartbeat ? 1 : 0;
  errorControl_->button(errorControl)->setChecked(true);
  OnErrorControl(errorControl);
  timeStamp_->button(choices_.timeStamp ? 1 : 0)->setChecked(true);
  if (session_.edsFolder.empty()) session_.edsFolder = DefaultEdsFolder();
  SetEdsFolder(session_.edsFolder);
}

EdsWizard::~EdsWizard() = default;

void EdsWizard::SetEdsFolder(const std::filesystem::path& folder) {
  session_.edsFolder = folder;
  folder_->setText(ShownPath(folder));
  folder_->setToolTip(ShownPath(folder / EdsFileName(session_.model.nodeId)));
  ShowEdsFile();
}

std::filesystem::path EdsWizard::DcfPath() const { return session_.edsFolder / DcfFileName(session_.model.nodeId); }

std::optional<std::string> EdsWizard::OutputProblem() const {
  const std::filesystem::path eds = session_.edsFolder / EdsFileName(session_.model.nodeId);
  if (const auto writable = jobs::CheckOutput(eds); !writable)
    return jobs::CannotWriteMessage("EDS", eds, writable.error());
  if (dcf_->isChecked()) {
    if (const auto writable = jobs::CheckOutput(DcfPath()); !writable)
      return jobs::CannotWriteMessage("DCF", DcfPath(), writable.error());
  }
  return std::nullopt;
}

void EdsWizard::ShowEdsFile() {
  const std::filesystem::path file = session_.edsFolder / EdsFileName(session_.model.nodeId);
  edsFile_->setText(ShownPath(file));
  edsFile_->setCursorPosition(0);
  const auto writable = jobs::CheckOutput(file);
  const auto problem = OutputProblem();
  // The EDS file's own reason; the DCF file's with its name.
  fileProblem_->setText(!problem ? QString()
                        : !writable ? QString::fromStdString(writable.error())
                                    : QString::fromStdString(*problem));
  fileProblem_->setVisible(problem.has_value());
  std::error_code error;
  replaces_->setVisible(!problem && std::filesystem::exists(file, error));
}

bool EdsWizard::EdsFileCanBeWritten() {
  const auto problem = OutputProblem();
  ShowEdsFile();
  if (!problem) return true;
  session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle), QString::fromStdString(*problem));
  Q_EMIT statusChanged(UiText(kEdsNotWrittenStatus));
  return false;
}

bool EdsWizard::MakeDcfText() {
  dcfText_.reset();
  if (!dcf_->isChecked()) return true;
  // The text ntbctl dcf makes of the same configuration (the strict EDS and
  // the commissioning section, named COPn<node>.dcf).
  const LocalDateTime now = jobs::OutputHeaderTime().value_or(CurrentLocalDateTime());
  // The boot-up parameters as typed, checked as ntbctl dcf checks its options.
  const auto bootUp = dcfBootUp_->Parameters(session_.model, choices_.errorControl == ErrorControl::Heartbeat);
  if (!bootUp) {
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), bootUp.error());
    Q_EMIT statusChanged(UiText(kEdsNotWrittenStatus));
    return false;
  }
  jobs::DcfChoices dcf;
  dcf.bootUp = *bootUp;
  auto text = jobs::MakeDcfText(session_.model, session_.ConfigurationToSave(), {online_, /*strict=*/true, now}, dcf);
  if (!text) {
    session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle),
                           QString::fromStdString("Cannot write the DCF file: " + text.error()));
    Q_EMIT statusChanged(UiText(kEdsNotWrittenStatus));
    return false;
  }
  dcfText_ = std::move(*text);
  return true;
}

void EdsWizard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowEdsFile();
  QDialog::changeEvent(event);
}

void EdsWizard::ChooseFolder() {
  const QString chosen = AskFolder(this, tr("Folder for the EDS file"), folder_->text());
  if (chosen.isEmpty()) return;
  SetEdsFolder(FilePath(chosen));
  if (session_.memory) session_.memory->RememberEdsFolder(chosen);
}

void EdsWizard::OnErrorControl(int index) {
  parameterFrames_[0]->setVisible(index == 0);
  parameterFrames_[1]->setVisible(index == 1);
  choices_.errorControl = index == 1 ? ErrorControl::Heartbeat : ErrorControl::NodeGuarding;
}

WizardEntries EdsWizard::Entries() const {
  WizardEntries entries;
  entries.heartbeat = choices_.errorControl == ErrorControl::Heartbeat;
  entries.syncWindow = sync_->text().toStdString();
  entries.guardTime = guardTime_[0]->text().toStdString();
  entries.lifeFactor = guardTime_[1]->text().toStdString();
  entries.heartbeatTime = heartbeat_->text().toStdString();
  entries.description = edsInfo_[0]->text().toStdString();
  entries.createdBy = edsInfo_[1]->text().toStdString();
  return entries;
}

void EdsWizard::OnFinish() {
  if (finishing_ || session_.busy()) return;
  if (downloaded_) {
    // The device holds the configuration already: only the EDS file is missing.
    WriteAfterDownload();
    return;
  }
  const WizardEntries entries = Entries();
  if (const auto problem = CheckWizardEntries(entries)) {
    session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), QString::fromStdString(*problem));
    return;
  }
  choices_.texts = {entries.description, entries.createdBy};
  session_.ChooseEdsChoices(choices_);
  // Every check of the files comes before the first EEPROM write.
  if (!EdsFileCanBeWritten() || !MakeDcfText()) return;
  if (!online_) {
    // A file that cannot be written keeps the wizard open with what was typed.
    if (!WriteEds()) return;
    Q_EMIT statusChanged(CoreText(kOfflineEdsDoneStatus));
    finishing_ = true;
    close();
    return;
  }
  // On-line: the download runs on the link thread; Finish cannot run twice
  // and the wizard cannot close before it has ended.
  finishing_ = true;
  downloading_ = true;
  for (QWidget* control : std::initializer_list<QWidget*>{finish_, back_, chooseFolder_, dcf_, dcfBootUp_})
    control->setEnabled(false);
  progress_->setValue(0);
  progress_->show();
  phase_->show();
  QPointer<EdsWizard> wizard(this);
  Session* session = &session_;
  session_.runner.Start(
      {session_.connectedPort, session_.responseTimeout},
      [session, wizard, port = session_.connectedPort, timeout = session_.responseTimeout, model = session_.model,
       image = session_.image](ConsoleLink& link, const LinkProgress& progress, const TracedPort& traced) mutable {
        const jobs::JobLink job{link, port, timeout, [&traced] { return traced.closedByItself(); }};
        std::expected<void, LinkFailure> result;
        if (auto written = jobs::WriteConfiguration(job, model, image, CurrentLocalStamp(), /*verify=*/true,
                                                    {.progress = progress});
            !written)
          result = std::unexpected(std::move(written.error().failure));
        return [session, wizard, result = std::move(result), image = std::move(image)]() mutable {
          session->image = std::move(image);
          if (result) session->ConfigurationDownloaded();
          if (wizard) wizard->DownloadEnded(result);
        };
      },
      [wizard](const std::string& description) {
        if (wizard) {
          LinkFailure failure;
          failure.message = UnexpectedErrorText(description);
          failure.statusText = std::string();
          wizard->DownloadEnded(std::unexpected(std::move(failure)));
        }
      });
}

void EdsWizard::DownloadEnded(const std::expected<void, LinkFailure>& result) {
  downloading_ = false;
  progress_->hide();
  phase_->hide();
  if (result) {
    downloaded_ = true;
    WriteAfterDownload();
    return;
  }
  const LinkFailure& failure = result.error();
  ShowLinkFailure(session_.messages, this, failure);
  if (failure.statusText) Q_EMIT statusChanged(CoreText(*failure.statusText));
  close();
}

void EdsWizard::WriteAfterDownload() {
  if (WriteEds()) {
    Q_EMIT statusChanged(CoreText(kDownloadDoneStatus));
    finishing_ = true;
    close();
    return;
  }
  // Offer to write the file elsewhere; the download is not repeated. The DCF
  // choices stay as they were: its text was made for this download.
  finishing_ = false;
  session_.messages.Show(this, MessageKind::Warning, ToQString(kProgramTitle), UiText(kWriteEdsAgainMessage));
  for (QWidget* control : std::initializer_list<QWidget*>{finish_, back_, chooseFolder_}) control->setEnabled(true);
}

bool EdsWizard::WriteEds() {
  // The text ntbctl makes of the same configuration; a SOURCE_DATE_EPOCH
  // that is no number gives the clock's date here.
  const LocalDateTime now = jobs::OutputHeaderTime().value_or(CurrentLocalDateTime());
  const std::string text =
      jobs::MakeEdsText(session_.model, session_.ConfigurationToSave(), {online_, strict_->isChecked(), now}).text;
  const auto written = WriteEdsFile(session_.edsFolder, text, session_.model.nodeId);
  if (!written) {
    session_.messages.Show(this, MessageKind::Critical, ToQString(kProgramTitle), QString::fromStdString(written.error()));
    Q_EMIT statusChanged(UiText(kEdsNotWrittenStatus));
    return false;
  }
  Q_EMIT edsWritten(ShownPath(*written));
  if (dcfText_) {
    if (const auto dcfWritten = ReplaceFile(DcfPath(), *dcfText_); !dcfWritten) {
      session_.messages.Show(
          this, MessageKind::Critical, ToQString(kProgramTitle),
          QString::fromStdString("Cannot write the DCF file " + DcfPath().string() + ": " + dcfWritten.error()));
      Q_EMIT statusChanged(UiText(kEdsNotWrittenStatus));
      ShowEdsFile();
      return false;
    }
  }
  ShowEdsFile();
  return true;
}

void EdsWizard::CloseViewers() {
  for (QPointer<QWidget>* viewer : {&pdoViewer_, &objectViewer_, &moduleViewer_})
    if (*viewer) (*viewer)->close();
}

void EdsWizard::reject() { close(); }

// Ctrl+Enter presses Finish from any control of the wizard: a text field or
// a list passes Enter on to its window, a shortcut would not see it there.
void EdsWizard::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers().testFlag(Qt::ControlModifier)) {
    if (finish_->isEnabled()) finish_->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void EdsWizard::closeEvent(QCloseEvent* event) {
  // While the download runs the wizard stays; it closes itself when it has ended.
  if (downloading_) {
    event->ignore();
    return;
  }
  CloseViewers();
  event->accept();
}

}  // namespace ntb::ui
