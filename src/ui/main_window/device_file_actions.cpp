/*
 * Three menu commands work on the device at the chosen port: download a configuration file into
 * it, save its configuration to a file, and compare it with a file. Each command first checks,
 * without touching the port, that the session is idle, a port is chosen and the file can be read
 * or written. It then hands a job to the session's runner, and the job returns a closure that
 * applies the result to the window. Each closure holds the window through a QPointer and does
 * nothing if the window is gone. AddTo must run before Render, which uses the three actions AddTo
 * creates.
 */
#include "ntb/ui/main_window/device_file_actions.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "ntb/config/configured_device.h"
#include "ntb/config/setting_values.h"
#include "ntb/jobs/device_file_jobs.h"
#include "ntb/jobs/link_job.h"
#include "ntb/jobs/output_plan.h"
#include "ntb/link/connect.h"
#include "ntb/link/download.h"
#include "ntb/ui/dialogs/compare_dialog.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ntb/ui/main_window/communication_panel.h"
#include "ntb/ui/main_window/main_window.h"
#include "ntb/ui/main_window/session.h"
#include "ntb/ui/platform/file_dialogs.h"
#include "ntb/ui/platform/file_paths.h"
#include "ntb/ui/platform/port_list.h"
#include "ntb/ui/platform/window_placement.h"
#include "ntb/ui/texts/ui_texts.h"

namespace ntb::ui {
namespace {

using ConnectResult = std::expected<ConnectReport, LinkFailure>;

// The job's link on the link thread: the port's name and time-out for the
// messages, and whether the port closed itself.
jobs::JobLink JobOn(ConsoleLink& link, const TracedPort& traced, const std::string& port, int timeout) {
  // The closed-port check captures traced by reference, so the JobLink must not outlive the
  // TracedPort it was built from; every job here uses it only inside its own body.
  return {link, port, timeout, [&traced] { return traced.closedByItself(); }};
}

// A connect that stores no word, as ntbctl's pull and check make it.
struct ReadDevice {
  // Holds either the connect report or the link failure; jobs::Connect fills model and image in
  // both cases.
  ConnectResult report;
  DeviceModel model;
  DeviceImage image;
};

// Runs jobs::Connect with ImageReading::ReadOnly. On failure it keeps only the inner LinkFailure,
// so callers get the same ConnectResult type that the window's ApplyConnectResult takes.
ReadDevice ReadOnlyConnect(const jobs::JobLink& job, const LinkProgress& progress) {
  ReadDevice device;
  auto report = jobs::Connect(job, device.model, device.image, ImageReading::ReadOnly, {.progress = progress});
  if (report) device.report = std::move(*report);
  else device.report = std::unexpected(std::move(report.error().failure));
  return device;
}

// What a download of a configuration file ended with.
struct DownloadEnding {
  // The connect or the download failed (described); nothing else is set.
  std::optional<LinkFailure> failure;
  // The file does not fit the device: the refusal, nothing was stored.
  std::string mismatch;
  // The device's switches differ from the file (the download ran).
  std::vector<std::string> switchNotices;
  // The device as it now is, read back after the download.
  std::optional<ReadDevice> now;
};

}  // namespace

// The window is the QObject parent, so these actions are deleted with it; the session is held by
// reference and must outlive this object and every job it starts.
DeviceFileActions::DeviceFileActions(Session& session, MainWindow& window)
    : QObject(&window), session_(session), window_(window) {}

// Each action first asks for a path. An empty path, from a cancelled dialog or a busy session,
// runs nothing.
void DeviceFileActions::AddTo(QMenu& menu) {
  download_ = menu.addAction(tr("&Download Configuration File..."));
  download_->setObjectName("DownloadConfigurationFile");
  download_->setStatusTip(tr("Store a configuration file in the device on the chosen port, then show the device"));
  connect(download_, &QAction::triggered, this, [this] {
    const QString path = AskConfigurationFile(tr("Download Configuration File"));
    if (!path.isEmpty()) DownloadConfigurationFile(path);
  });
  saveDevice_ = menu.addAction(tr("Save De&vice Configuration..."));
  saveDevice_->setObjectName("SaveDeviceConfiguration");
  saveDevice_->setStatusTip(tr("Save the configuration the device on the chosen port holds to a file"));
  connect(saveDevice_, &QAction::triggered, this, [this] {
    // With a remembered folder "cfg" the proposal is "cfg/device.json"; without one it is the bare
    // name.
    const QString folder = session_.memory ? session_.memory->configurationFolder() : QString();
    const QString proposed =
        folder.isEmpty() ? QStringLiteral("device.json") : folder + QStringLiteral("/device.json");
    const QString path = session_.messages.AskSaveFileName(&window_, tr("Save Device Configuration"), proposed);
    if (!path.isEmpty()) SaveDeviceConfiguration(path);
  });
  compare_ = menu.addAction(tr("Co&mpare Device with File..."));
  compare_->setObjectName("CompareDeviceWithFile");
  compare_->setStatusTip(tr("List what differs between the device on the chosen port and a configuration file"));
  connect(compare_, &QAction::triggered, this, [this] {
    const QString path = AskConfigurationFile(tr("Compare Device with File"));
    if (!path.isEmpty()) CompareDeviceWithFile(path);
  });
}

void DeviceFileActions::Render(bool idle, bool portChosen) {
  // All three commands talk to the device, so they need both an idle session and a chosen port.
  for (QAction* action : {download_, saveDevice_, compare_}) action->setEnabled(idle && portChosen);
}

// The port as the panel's box selects it; an empty result makes each command return false before
// doing anything.
QString DeviceFileActions::ChosenPort() const { return SelectedPortPath(*window_.communication_->portBox()); }

// Builds the handler for a job that ends with an unexpected error. It puts back the given status
// text and shows the error, and does nothing once the window is gone. The session is captured by
// pointer and must still exist then.
std::function<void(const std::string&)> DeviceFileActions::UnexpectedEnd(QString status) {
  return [session = &session_, window = QPointer<MainWindow>(&window_),
          status = std::move(status)](const std::string& description) {
    if (!window) return;
    window->SetStatus(status);
    session->messages.Show(window, MessageKind::Critical, ToQString(kProgramTitle),
                           QString::fromStdString(UnexpectedErrorText(description)));
  };
}

// A file that cannot be read or parsed is reported as critical and gives nullopt. Configuration
// warnings are shown one by one but do not stop the command.
std::optional<ConfiguredDevice> DeviceFileActions::ReadFileForDevice(const QString& path) {
  const QString title = ToQString(kProgramTitle);
  auto configured = ReadConfiguredDeviceFile(FilePath(path));
  if (!configured) {
    session_.messages.Show(&window_, MessageKind::Critical, title, QString::fromStdString(configured.error()));
    return std::nullopt;
  }
  for (const std::string& warning : ConfigurationWarnings(configured->config))
    session_.messages.Show(&window_, MessageKind::Warning, title, QString::fromStdString("warning: " + warning));
  return std::move(*configured);
}

QString DeviceFileActions::AskConfigurationFile(const QString& title) {
  // A busy session gives an empty path, which callers treat as a cancel.
  if (session_.busy()) return {};
  // The open file is offered first.
  QString proposed;
  // The open configuration file comes first, then the remembered folder; with neither, the dialog
  // gets an empty proposal.
  if (const auto& file = session_.configurationFile()) {
    proposed = ShownPath(*file);
  } else if (session_.memory) {
    proposed = session_.memory->configurationFolder();
  }
  return AskOpenFileName(&window_, title, proposed, tr("Configuration files (*.json);;All files (*)"));
}

// Returns true only when the job has started; a refusal at any earlier check returns false and
// leaves the port closed.
bool DeviceFileActions::DownloadConfigurationFile(const QString& path) {
  const std::string port = ChosenPort().toStdString();
  if (session_.busy() || port.empty()) return false;
  const QString title = ToQString(kProgramTitle);
  const std::string name = QDir::toNativeSeparators(path).toStdString();
  // The file is read once and checked before any port is opened.
  auto configured = ReadFileForDevice(path);
  if (!configured) return false;
  // The screen shows the device afterwards: what it shows now goes.
  if (!window_.MayDropChanges(title, tr("Download %1 and drop them?").arg(QDir::toNativeSeparators(path))))
    return false;
  // An open time-out dialog is closed before the link starts.
  if (window_.timeOutDialog_) window_.timeOutDialog_->close();

  QPointer<MainWindow> window(&window_);
  Session* session = &session_;
  // Copied into the job, so the job uses the time-out in force when it started.
  const std::int16_t timeout = session_.responseTimeout;
  const bool started = session_.runner.Start(
      {port, timeout},
      [session, window, port, name, path, timeout, configured = std::move(*configured)](
          ConsoleLink& link, const LinkProgress& progress, const TracedPort& traced) {
        DownloadEnding ending;
        const jobs::JobLink job = JobOn(link, traced, port, timeout);
        jobs::DownloadInputs inputs;
        inputs.configured = &configured;
        inputs.configName = name;
        inputs.files = false;  // the wizard writes the EDS file
        inputs.stamp = CurrentLocalStamp();
        std::vector<std::string> switchNotices;
        // Only switch notices are kept; the job drops every other kind of notice.
        const auto noted = [&switchNotices](const jobs::JobNotice& notice) {
          if (notice.kind == jobs::NoticeKind::Switch) switchNotices.push_back(notice.text);
        };
        jobs::DownloadOutcome outcome = jobs::Download(job, inputs, {.progress = progress, .notice = noted});
        DeviceModel model = std::move(outcome.model);
        DeviceImage image = std::move(outcome.image);
        // There are three endings. A mismatch keeps only the refusal text; any other failure keeps
        // the LinkFailure; a success keeps the switch notices and reads the device back.
        if (outcome.failure && outcome.failure->end == jobs::JobEnd::DeviceMismatch) {
          ending.mismatch = outcome.failure->failure.message;
        } else if (outcome.failure) {
          ending.failure = std::move(outcome.failure->failure);
        } else {
          ending.switchNotices = std::move(switchNotices);
          // The device as it now is, read back without storing a word.
          ending.now = ReadOnlyConnect(job, progress);
        }
        // The download's model and image are used only on the failure path, where they go to
        // ConnectEnded.
        return [session, window, port, path, ending = std::move(ending), model = std::move(model),
                image = std::move(image)]() mutable {
          if (!window) return;
          const QString caption = ToQString(kProgramTitle);
          // On a mismatch nothing was stored: the status is cleared, the refusal is shown, and the
          // mode stays as it was.
          if (!ending.mismatch.empty()) {
            window->SetStatus({});
            session->messages.Show(window, MessageKind::Critical, caption, QString::fromStdString(ending.mismatch));
            return;
          }
          // Shown on-line from now on: the device on `port` is the one the screen shows.
          if (!session->online() && (ending.now || (ending.failure && !NothingWasSent(*ending.failure)))) {
            // Switching happens when the device was read back, or when a failure may have sent
            // something, because the device may then differ from the off-line screen. The off-line
            // window closes without asking, since MayDropChanges has already asked.
            if (window->offlineWindow_) window->offlineWindow_->CloseWithoutAsking();
            window->ApplySessionChange(session->SwitchMode(SessionMode::Online));
            Q_EMIT window->onlineModeChosen();
          }
          if (ending.failure) {
            // On-line, the failure goes through ConnectEnded like a failed connect. Off-line,
            // which means nothing was sent, only the status and the failure are shown.
            if (session->online()) {
              const ConnectResult failed = std::unexpected(*ending.failure);
              window->ApplyConnectResult(failed, session->ConnectEnded(failed, std::move(model), std::move(image), port));
            } else {
              // Falls back to the failure's message when it has no status text of its own.
              const std::string status = ending.failure->statusText.value_or(ending.failure->message);
              window->SetStatus(CoreText(std::string_view(status)));
              ShowLinkFailure(session->messages, window, *ending.failure);
            }
            return;
          }
          // With no mismatch and no failure the job always set now, so this dereference holds.
          ReadDevice& now = *ending.now;
          window->ApplyConnectResult(now.report,
                                     session->ConnectEnded(now.report, std::move(now.model), std::move(now.image), port));
          window->ShowOutcome(tr("Configuration downloaded: %1").arg(QDir::toNativeSeparators(path)), true);
          for (const std::string& notice : ending.switchNotices)
            session->messages.Show(window, MessageKind::Warning, caption, QString::fromStdString("warning: " + notice));
        };
      },
      [session, window](const std::string& description) {
        // The session is told even when the window is already gone.
        session->JobFailedUnexpectedly();
        if (window) window->EndWithException(description);
      });
  if (!started) return false;
  // Render runs after the start so the window shows the running job; the save and compare commands
  // set only the status.
  window_.SetStatus(CoreText(kConnectingStatus));
  window_.Render();
  return true;
}

bool DeviceFileActions::SaveDeviceConfiguration(const QString& path) {
  const std::string port = ChosenPort().toStdString();
  if (session_.busy() || port.empty()) return false;
  const QString title = ToQString(kProgramTitle);
  // The native-separator form of the path, used in the error messages.
  const std::string name = QDir::toNativeSeparators(path).toStdString();
  // Found out before talking to the device that the file can be written.
  if (const auto writable = jobs::CheckOutput(FilePath(path)); !writable) {
    // The message reads "cannot write " followed by the name and the check's reason.
    session_.messages.Show(&window_, MessageKind::Critical, title,
                           QString::fromStdString("cannot write " + name + ": " + writable.error()));
    return false;
  }
  QPointer<MainWindow> window(&window_);
  Session* session = &session_;
  // The current status is kept and put back when the job ends, whether the pull succeeded or
  // failed.
  const QString status = window_.communication_->status();
  const std::int16_t timeout = session_.responseTimeout;
  const bool started = session_.runner.Start(
      {port, timeout},
      [session, window, port, path, status, timeout](ConsoleLink& link, const LinkProgress& progress,
                                                     const TracedPort& traced) {
        // The job only pulls; the file is written later by the closure.
        auto pulled = jobs::Pull(JobOn(link, traced, port, timeout), {.progress = progress});
        return [session, window, path, status, pulled = std::move(pulled)] {
          if (!window) return;
          const QString caption = ToQString(kProgramTitle);
          window->SetStatus(status);
          if (!pulled) {
            ShowLinkFailure(session->messages, window, pulled.error().failure);
            return;
          }
          // The connect notices are shown before the file is written.
          for (const std::string& notice : ConnectNotices(pulled->report))
            session->messages.Show(window, MessageKind::Information, caption, CoreText(notice));
          // A write can still fail here after the earlier check passed; that failure is shown as
          // critical and the outcome line is skipped.
          const auto saved = SaveConfigurationFile(FilePath(path), pulled->config);
          if (!saved) {
            session->messages.Show(window, MessageKind::Critical, caption, QString::fromStdString(saved.error()));
            return;
          }
          // Only the EEPROM's configuration comes from the device: the file says so.
          session->messages.Show(window, MessageKind::Information, caption, ToQString(jobs::kPullDefaultsNote));
          window->ShowOutcome(tr("Device configuration saved: %1").arg(QDir::toNativeSeparators(path)), false);
        };
      },
      UnexpectedEnd(status));
  if (!started) return false;
  window_.SetStatus(CoreText(kConnectingStatus));
  return true;
}

bool DeviceFileActions::CompareDeviceWithFile(const QString& path) {
  const std::string port = ChosenPort().toStdString();
  if (session_.busy() || port.empty()) return false;
  auto configured = ReadFileForDevice(path);
  if (!configured) return false;
  QPointer<MainWindow> window(&window_);
  Session* session = &session_;
  const QString status = window_.communication_->status();
  const std::int16_t timeout = session_.responseTimeout;
  const bool started = session_.runner.Start(
      {port, timeout},
      [session, window, port, path, status, timeout, configured = std::move(*configured)](
          ConsoleLink& link, const LinkProgress& progress, const TracedPort& traced) {
        // The job yields either the list of differences or the LinkFailure, never both.
        auto compared = jobs::Check(JobOn(link, traced, port, timeout), configured, {.progress = progress});
        std::optional<LinkFailure> failure;
        std::vector<std::string> differences;
        if (compared) differences = std::move(compared->differences);
        else failure = std::move(compared.error().failure);
        return [session, window, port, path, status, failure = std::move(failure),
                differences = std::move(differences)] {
          if (!window) return;
          window->SetStatus(status);
          if (failure) {
            ShowLinkFailure(session->messages, window, *failure);
            return;
          }
          const std::string subject =
              "the device on " + port + " and " + QDir::toNativeSeparators(path).toStdString();
          // Only one compare dialog is kept: the previous one closes before the new one replaces
          // it, and the window is the new dialog's parent.
          DeviceFileActions& actions = *window->deviceFiles_;
          if (actions.compareDialog_) actions.compareDialog_->close();
          auto* dialog = new CompareDialog(
              QString::fromStdString(jobs::DifferenceCount(differences.size()) + " between " + subject), differences,
              window);
          actions.compareDialog_ = dialog;
          dialog->show();
          CentreOnScreen(*dialog);
        };
      },
      UnexpectedEnd(status));
  if (!started) return false;
  window_.SetStatus(CoreText(kConnectingStatus));
  return true;
}

}  // namespace ntb::ui
