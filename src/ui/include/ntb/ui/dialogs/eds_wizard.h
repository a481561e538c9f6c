#pragma once
// "EDS File Information" (COPEDS_F): the last step of a configuration. The
// user enters the EDS header texts and the communication choices; Finish
// checks them and the files it writes (the EDS file, and the DCF file beside
// it when chosen), then on-line downloads the configuration into the device (on
// the link thread) and writes the files, off-line writes the files only. The wizard also opens the PDO, object dictionary and module viewers.

#include <QDialog>
#include <QPointer>
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "ntb/canopen/pdo_definitions.h"
#include "ntb/link/link_outcome.h"
#include "ntb/session/session_state.h"
#include "ntb/session/wizard_entries.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ntb::ui {

struct Session;
class DcfBootPanel;

// Where the EDS file goes the first time, before the user chose a folder (the
// last one chosen is remembered): the user's documents folder, or the home
// folder where there is none; never the program's own folder, which need not
// take files (on Windows it does not).
std::filesystem::path DefaultEdsFolder();

inline constexpr std::string_view kEdsNotWrittenStatus = QT_TRANSLATE_NOOP("ntb::ui", "EDS file not written");
// After a good download whose EDS file could not be written.
inline constexpr std::string_view kWriteEdsAgainMessage =
    QT_TRANSLATE_NOOP("ntb::ui", "The configuration has been downloaded. Choose another folder and press Finish to write the EDS file; "
                      "nothing is downloaded again.");

// A dialog of the main window (window-modal); the viewers it opens are its
// child windows.
class EdsWizard : public QDialog {
  Q_OBJECT

 public:
  EdsWizard(Session& session, bool online, QWidget* parent);
  ~EdsWizard() override;

  void SetEdsFolder(const std::filesystem::path& folder);
  const PdoTables& pdoTables() const { return pdos_; }
  // The viewers this wizard opened and that are still open.
  QWidget* pdoViewer() const { return pdoViewer_; }
  QWidget* objectViewer() const { return objectViewer_; }
  QWidget* moduleViewer() const { return moduleViewer_; }
  // The choices as the controls show them.
  const EdsChoices& choices() const { return choices_; }
  // The download of this wizard succeeded; Finish only writes the EDS file.
  bool downloaded() const { return downloaded_; }

  // Escape closes through closeEvent, like the close box.
  void reject() override;


 Q_SIGNALS:
  // A new status text for the main window.
  void statusChanged(const QString& text);
  // The EDS file was written at `path`.
  void edsWritten(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Coming back to the wizard looks at the EDS file again: it may have been
  // written or removed meanwhile.
  void changeEvent(QEvent* event) override;

 private:
  // Shows the full path of the EDS file Finish writes, and whether it
  // replaces a file that is there.
  void ShowEdsFile();
  void OnFinish();
  void OnErrorControl(int index);
  void WriteAfterDownload();
  void DownloadEnded(const std::expected<void, LinkFailure>& result);
  // Writes the EDS file; reports the outcome through the status and, on a
  // failure, a message. True when written.
  bool WriteEds();
  // The output planner's checks of the EDS file (and of the DCF file when
  // chosen), before anything is downloaded or written: false (said in a
  // message) when one cannot be written.
  bool EdsFileCanBeWritten();
  // Why a file Finish writes cannot be written there; none when both can.
  std::optional<std::string> OutputProblem() const;
  std::filesystem::path DcfPath() const;
  // The DCF text when "Write DCF file" is checked, made before any write:
  // false (said in a message) when the configuration gives none.
  bool MakeDcfText();
  void ChooseFolder();
  void CloseViewers();
  WizardEntries Entries() const;

  Session& session_;
  bool online_;
  bool finishing_ = false;
  bool downloading_ = false;
  bool downloaded_ = false;
  PdoTables pdos_;
  EdsChoices choices_;

  std::array<QLineEdit*, 2> edsInfo_{};
  QLineEdit* sync_ = nullptr;
  QButtonGroup* timeStamp_ = nullptr;
  QButtonGroup* errorControl_ = nullptr;
  std::array<QGroupBox*, 2> parameterFrames_{};
  std::array<QLineEdit*, 2> guardTime_{};
  QLineEdit* heartbeat_ = nullptr;
  QCheckBox* strict_ = nullptr;
  QCheckBox* dcf_ = nullptr;
  DcfBootPanel* dcfBootUp_ = nullptr;  // shown while dcf_ is checked
  std::optional<std::string> dcfText_;
  QLineEdit* folder_ = nullptr;
  QLineEdit* edsFile_ = nullptr;
  QLabel* replaces_ = nullptr;
  QLabel* fileProblem_ = nullptr;  // why the file cannot be written there
  QPushButton* chooseFolder_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* back_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* phase_ = nullptr;
  QPointer<QWidget> pdoViewer_;
  QPointer<QWidget> objectViewer_;
  QPointer<QWidget> moduleViewer_;
};

}  // namespace ntb::ui
