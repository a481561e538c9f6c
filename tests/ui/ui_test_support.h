#pragma once
// The desktop app's windows over the in-process simulator, for the window
// tests and the screenshots: a message interface that records and answers,
// and the main window on a session whose port is a simulated device.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/main_window/main_window.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/main_window/session.h"
#include "ntbsim/description.h"
#include "ntbsim/device.h"
#include "ntbsim/eeprom_store.h"
#include "sim_port.h"

namespace ntb::ui::test {

class RecordingMessages final : public MessageBoxes {
 public:
  struct Box {
    QString title;
    QString text;
    // Messages only; questions always carry the question icon.
    MessageKind kind = MessageKind::Information;
  };
  std::vector<Box> shown;
  std::vector<Box> asked;
  // Answers to the next questions, in order; when none is left, `defaultAnswer`.
  std::deque<bool> answers;
  bool defaultAnswer = true;
  // Answers to the next questions about the channel panel's choices not Set
  // (recorded in `asked` too); when none is left, Cancel.
  std::deque<PendingEditsAnswer> pendingEditsAnswers;
  // Answers to the next Save / Discard / Cancel questions (recorded in
  // `asked` too); when none is left, the Yes/No answer above stands for
  // Discard (true) or Cancel (false).
  std::deque<SaveAnswer> saveAnswers;
  // Names given to the next file-name questions (an empty one: cancelled);
  // when none is left, the question is cancelled. The names offered, in order.
  std::deque<QString> fileNames;
  std::vector<QString> proposedFileNames;
  // Runs while a question is open, before it is answered: the user taking their time.
  std::function<void()> whileAsking;

 protected:
  void ShowBox(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
  bool AskBox(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) override;
  PendingEditsAnswer AskPendingEditsBox(QWidget* parent, const QString& title, const QString& text) override;
  SaveAnswer AskSaveBox(QWidget* parent, const QString& title, const QString& text) override;
  QString SaveFileNameBox(QWidget* parent, const QString& title, const QString& proposed) override;
  // Answered from `fileNames` as the save question is.
  QString ExportFileNameBox(QWidget* parent, const QString& title, const QString& proposed,
                            const QString& filters) override;
};

// 4012H, 43105RC, 4030, empty, node ID 32.
ntbsim::DeviceDescription FourSlotMixed();
// A 4K module by its type code, a 43K module by its name.
ntbsim::SlotDescription Parallel(std::uint8_t typeCode);
ntbsim::SlotDescription Serial(std::string name);

// The main window on a simulated device.
class AppUnderTest {
 public:
  explicit AppUnderTest(ntbsim::DeviceDescription description = FourSlotMixed(), ntbsim::Options options = {});
  ~AppUnderTest();

  MainWindow& window() { return *window_; }
  Session& session() { return *session_; }

  template <typename T>
  T* Find(const QString& name) const {
    return window_->findChild<T*>(name);
  }
  // Presses and releases the left button over a button and waits until the
  // link operation it started (if any) has ended.
  void Click(const QString& buttonName);
  void ConnectAndWait();
  void WaitUntilIdle();
  // A left (1) or right (2) press on a slot button.
  void PressSlot(int slot, int button = 1);
  void HoverSlot(int slot);
  // Chooses item `position` of ChannelValue_<channel> as a user does.
  void Choose(int channel, int position);
  // Chooses another item than the one shown (the first, or the second when the
  // first is shown); gives its position.
  int ChooseAnother(int channel);
  QString Status() const;

  ntbsim::EepromStore eeprom;
  std::optional<ntbsim::Device> device;
  std::optional<ntb::test::SimPort> port;
  RecordingMessages messages;

 private:
  std::unique_ptr<Session> session_;
  std::unique_ptr<MainWindow> window_;
};

// `dialog` is a real dialog of `parent`: a QDialog parented to it, window-
// modal and the active modal window, a dialog on the accessibility bus, and
// the parent is not disabled by hand.
testing::AssertionResult IsWindowModalDialogOf(const QWidget* dialog, const QWidget* parent);

// Visible texts of a combo box's items.
QStringList Items(const QComboBox& box);

// Whether the platform the tests run on draws text: Qt's offscreen platform in
// the Windows build under Wine has no fonts, so text there has no real size
// and is not drawn. Tests of how text fits or reads skip there; the Windows
// build's laptop-screen tests, on the Windows platform, draw text.
bool PlatformDrawsText();

// The EDS wizard opened with "Build EDS File", shown, its EDS folder set to
// `edsFolder`; nothing when the window opened none.
EdsWizard* OpenEdsWizard(AppUnderTest& app, const std::filesystem::path& edsFolder);

}  // namespace ntb::ui::test
