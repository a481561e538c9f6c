/*
 * Supplies the shared fixtures for the window tests. RecordingMessages records each message box
 * and question the windows raise, and answers from queues the test fills beforehand, falling back
 * to fixed defaults. AppUnderTest builds a simulated device on an eeprom, a port on that device, a
 * session on the port and the recorder, and then shows a main window on the session. Its helpers
 * click widgets and wait for the session's runner to go idle. Its destructor waits for the runner,
 * closes leftover windows and flushes deferred deletes, so nothing outlives a test.
 */
#include "ui_test_support.h"

#include <QAccessible>
#include <QDialog>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace ntb::ui::test {

// Only records the box; nothing is shown and the call returns at once.
void RecordingMessages::ShowBox(QWidget*, MessageKind kind, const QString& title, const QString& text) {
  shown.push_back({title, text, kind});
}

bool RecordingMessages::AskBox(QWidget*, const QString& title, const QString& text, QuestionButtons) {
  asked.push_back({title, text});
  // The hook runs after the question is recorded and before the answer is returned, so it sees the
  // question in asked.
  if (whileAsking) whileAsking();
  if (answers.empty()) return defaultAnswer;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

PendingEditsAnswer RecordingMessages::AskPendingEditsBox(QWidget*, const QString& title, const QString& text) {
  asked.push_back({title, text});
  if (whileAsking) whileAsking();
  // An empty queue answers Cancel, unlike AskBox, which falls back to defaultAnswer.
  if (pendingEditsAnswers.empty()) return PendingEditsAnswer::Cancel;
  const PendingEditsAnswer answer = pendingEditsAnswers.front();
  pendingEditsAnswers.pop_front();
  return answer;
}

SaveAnswer RecordingMessages::AskSaveBox(QWidget*, const QString& title, const QString& text) {
  asked.push_back({title, text});
  if (whileAsking) whileAsking();
  // The save queue is used first. Otherwise an answer is taken from the yes/no queue shared with
  // AskBox, where true means Discard. For example, answers={true} with no saveAnswers gives
  // Discard and empties answers.
  if (!saveAnswers.empty()) {
    const SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  bool drop = defaultAnswer;
  if (!answers.empty()) {
    drop = answers.front();
    answers.pop_front();
  }
  return drop ? SaveAnswer::Discard : SaveAnswer::Cancel;
}

// The last argument is ignored; the proposal is recorded in the same list as for a save.
QString RecordingMessages::ExportFileNameBox(QWidget* parent, const QString& title, const QString& proposed,
                                             const QString&) {
  return SaveFileNameBox(parent, title, proposed);
}

QString RecordingMessages::SaveFileNameBox(QWidget*, const QString&, const QString& proposed) {
  proposedFileNames.push_back(proposed);
  // When no names are queued, an empty name is returned.
  if (fileNames.empty()) return {};
  QString name = fileNames.front();
  fileNames.pop_front();
  return name;
}

ntbsim::DeviceDescription FourSlotMixed() {
  ntbsim::DeviceDescription description = ntbsim::DefaultDescription();
  description.nodeId = 32;
  return description;
}

ntbsim::SlotDescription Parallel(std::uint8_t typeCode) {
  ntbsim::SlotDescription slot;
  slot.kind = ntbsim::SlotKind::kParallel;
  slot.typeCode = typeCode;
  return slot;
}

ntbsim::SlotDescription Serial(std::string name) {
  ntbsim::SlotDescription slot;
  slot.kind = ntbsim::SlotKind::kSerial;
  slot.name = std::move(name);
  return slot;
}

AppUnderTest::AppUnderTest(ntbsim::DeviceDescription description, ntbsim::Options options) {
  // Built in dependency order: the device on the eeprom, the port on the device, the session on
  // the port and the recorder, and the window on the session.
  device.emplace(std::move(description), eeprom, options);
  port.emplace(*device);
  port->setPieceSize(7);
  session_ = std::make_unique<Session>(*port, messages);
  window_ = std::make_unique<MainWindow>(*session_);
  window_->PreselectPort(ntb::test::PieceLine::kPortName);
  // The pointer starts away from the windows: where an earlier test left it
  // is no place of this one's.
  QCursor::setPos(-100, -100);
  window_->show();
  (void)QTest::qWaitForWindowExposed(window_.get());
}

AppUnderTest::~AppUnderTest() {
  // Waits for the runner before any window is closed, so no link work is still running while
  // windows are torn down.
  session_->runner.WaitUntilIdle();
  // Windows a test left open (wizard, viewers, off-line window) delete
  // themselves when closed; let them, so nothing outlives the test.
  // A desktop's panel (a dock) belongs to the desktop the tests run on.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != window_.get() && window->isVisible() && !window->testAttribute(Qt::WA_X11NetWmWindowTypeDock))
      window->close();
  // Flushed twice: once for the windows just closed, and again for what deleting the main window
  // posts.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  window_.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AppUnderTest::Click(const QString& buttonName) {
  auto* button = Find<QAbstractButton>(buttonName);
  // Throws an error naming the missing button rather than clicking a null pointer.
  if (!button) throw std::logic_error("no button " + buttonName.toStdString());
  QTest::mouseClick(button, Qt::LeftButton);
  WaitUntilIdle();
}

void AppUnderTest::ConnectAndWait() { Click("Connect"); }

void AppUnderTest::WaitUntilIdle() { session_->runner.WaitUntilIdle(); }

void AppUnderTest::PressSlot(int slot, int button) {
  // Button 1 means the left mouse button; any other value means the right.
  QTest::mousePress(window_->deviceView()->slotButton(slot), button == 1 ? Qt::LeftButton : Qt::RightButton);
  QTest::mouseRelease(window_->deviceView()->slotButton(slot), button == 1 ? Qt::LeftButton : Qt::RightButton);
}

void AppUnderTest::HoverSlot(int slot) { QTest::mouseMove(window_->deviceView()->slotButton(slot)); }

void AppUnderTest::Choose(int channel, int position) {
  auto* list = Find<QComboBox>(QStringLiteral("ChannelValue_%1").arg(channel));
  list->setCurrentIndex(position);
  // setCurrentIndex alone does not emit activated, which Qt raises only for a user's choice. It is
  // emitted here so the window reacts as it would to the user.
  Q_EMIT list->activated(position);
}

int AppUnderTest::ChooseAnother(int channel) {
  // Picks 1 when the current entry is 0, and 0 otherwise. For example, a current entry of 3 gives
  // 0.
  const int position = Find<QComboBox>(QStringLiteral("ChannelValue_%1").arg(channel))->currentIndex() == 0 ? 1 : 0;
  Choose(channel, position);
  return position;
}

QString AppUnderTest::Status() const { return Find<QLineEdit>("CommunicationState")->text(); }

// Checks run in order, and the first one that fails gives the reason reported.
testing::AssertionResult IsWindowModalDialogOf(const QWidget* dialog, const QWidget* parent) {
  if (!dialog) return testing::AssertionFailure() << "no dialog";
  if (!qobject_cast<const QDialog*>(dialog)) return testing::AssertionFailure() << "not a QDialog";
  if (dialog->parentWidget() != parent) return testing::AssertionFailure() << "another parent";
  if (dialog->windowModality() != Qt::WindowModal) return testing::AssertionFailure() << "not window-modal";
  if (QApplication::activeModalWidget() != dialog) return testing::AssertionFailure() << "not the active modal window";
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(dialog));
  if (!accessible || accessible->role() != QAccessible::Dialog)
    return testing::AssertionFailure() << "not a dialog on the accessibility bus";
  if (!parent->isEnabled()) return testing::AssertionFailure() << "the parent was disabled by hand";
  return testing::AssertionSuccess();
}

QStringList Items(const QComboBox& box) {
  QStringList items;
  for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
  return items;
}

bool PlatformDrawsText() {
  // Without fonts Qt falls back to an engine that draws boxes of no real size.
  return !QFontDatabase::families().isEmpty() && QFontInfo(QApplication::font()).pixelSize() > 0;
}

// Returns null when clicking WriteEDS opened no wizard; in that case no folder is set.
EdsWizard* OpenEdsWizard(AppUnderTest& app, const std::filesystem::path& edsFolder) {
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  if (wizard) {
    (void)QTest::qWaitForWindowExposed(wizard);
    wizard->SetEdsFolder(edsFolder);
  }
  return wizard;
}

}  // namespace ntb::ui::test
