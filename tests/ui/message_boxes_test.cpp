// The message boxes as the user sees them: each kind of message with its own
// icon, questions with the question icon, and the test double recording the
// kind the windows chose.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "case_name.h"
#include "ntb/ui/dialogs/message_boxes.h"

namespace ntb::ui::test {
namespace {

// One row of the kind table: the case name, which becomes the test-name suffix; the MessageKind
// handed to Show; and the QMessageBox icon the box must then carry.
struct KindCase {
  const char* name;
  MessageKind kind;
  QMessageBox::Icon icon;
};
// Lets gtest print a failing KindCase through the shared PrintCase helper instead of dumping its
// raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class QtMessageBoxKindTest : public testing::TestWithParam<KindCase> {};

// The open message box's icon, title, text and buttons; closes it with OK.
struct SeenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons;
  // Set only when the timer found a modal QMessageBox, so that ASSERT_TRUE(seen.seen) fails rather
  // than comparing the default values above.
  bool seen = false;
};

// Must be called before Show or Ask. Those calls block in the box's modal loop, and the zero-delay
// timer fires inside that loop. It reads the active modal box, copies its fields and clicks the
// given button, which ends the modal call. seen is captured by reference and outlives the box,
// because the caller is still blocked.
void ReadAndPress(SeenBox& seen, QMessageBox::StandardButton press) {
  QTimer::singleShot(0, [&seen, press] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Brace order follows the SeenBox field order: icon, title, text, buttons, then the seen flag.
    seen = {box->icon(), box->windowTitle(), box->text(), box->standardButtons(), true};
    // button(press) is null when the box lacks that standard button, so press must be one the box
    // shows.
    box->button(press)->click();
  });
}

TEST_P(QtMessageBoxKindTest, shows_the_icon_of_its_kind_with_an_ok_button) {
  QWidget parent;
  parent.show();
  QtMessageBoxes boxes;
  SeenBox seen;
  ReadAndPress(seen, QMessageBox::Ok);
  // Returns only after the timer's click has closed the box, so every field of seen is filled by
  // the next line.
  boxes.Show(&parent, GetParam().kind, "Warning", "Can't open /dev/ttyNOPE!");
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, GetParam().icon);
  EXPECT_EQ(seen.title, "Warning");
  EXPECT_EQ(seen.text, "Can't open /dev/ttyNOPE!");
  // Exactly the OK button: no Cancel or other standard button is added for any message kind.
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Test names end in the case name, e.g.
// Kinds/QtMessageBoxKindTest.shows_the_icon_of_its_kind_with_an_ok_button/warning.
INSTANTIATE_TEST_SUITE_P(Kinds, QtMessageBoxKindTest,
                         testing::Values(KindCase{"information", MessageKind::Information, QMessageBox::Information},
                                         KindCase{"warning", MessageKind::Warning, QMessageBox::Warning},
                                         KindCase{"critical", MessageKind::Critical, QMessageBox::Critical}),
                         [](const testing::TestParamInfo<KindCase>& p) { return p.param.name; });

// One row per button choice: the QuestionButtons asked for, the button pressed, the standard
// buttons the box must show, and the bool Ask must return.
struct QuestionCase {
  const char* name;
  QuestionButtons buttons;
  QMessageBox::StandardButton press;
  QMessageBox::StandardButtons shown;
  bool answer;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class QtQuestionTest : public testing::TestWithParam<QuestionCase> {};

TEST_P(QtQuestionTest, shows_the_question_icon_and_answers_by_the_button_pressed) {
  const QuestionCase& c = GetParam();
  QWidget parent;
  parent.show();
  QtMessageBoxes boxes;
  SeenBox seen;
  ReadAndPress(seen, c.press);
  // Blocks until the timer presses c.press. The table expects true for Yes and Ok and false for No
  // and Cancel.
  const bool answer = boxes.Ask(&parent, "Exit Query", "Exit?", c.buttons);
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, c.shown);
  EXPECT_EQ(answer, c.answer);
}

// Every affirmative button (Yes, Ok) maps to true and every negative one (No, Cancel) to false,
// for both button pairs.
INSTANTIATE_TEST_SUITE_P(
    Buttons, QtQuestionTest,
    testing::Values(QuestionCase{"yes", QuestionButtons::YesNo, QMessageBox::Yes, QMessageBox::Yes | QMessageBox::No,
                                 true},
                    QuestionCase{"no", QuestionButtons::YesNo, QMessageBox::No, QMessageBox::Yes | QMessageBox::No,
                                 false},
                    QuestionCase{"ok", QuestionButtons::OkCancel, QMessageBox::Ok,
                                 QMessageBox::Ok | QMessageBox::Cancel, true},
                    QuestionCase{"cancel", QuestionButtons::OkCancel, QMessageBox::Cancel,
                                 QMessageBox::Ok | QMessageBox::Cancel, false}),
    [](const testing::TestParamInfo<QuestionCase>& p) { return p.param.name; });


// The question about the channel panel's choices not Set: its three buttons,
// Set the default, and what each answer (and Escape) gives.
struct PendingEditsCase {
  const char* name;
  // A function rather than a button value, because Set is found by its caption, Discard and Cancel
  // as standard buttons, and Escape is a key press.
  std::function<void(QMessageBox&)> press;
  PendingEditsAnswer answer;
};

void PrintTo(const PendingEditsCase& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class QtPendingEditsTest : public testing::TestWithParam<PendingEditsCase> {};

TEST_P(QtPendingEditsTest, offers_set_discard_and_cancel_with_set_the_default) {
  QWidget parent;
  parent.show();
  QtMessageBoxes boxes;
  QStringList captions;
  QString defaultCaption;
  QString title;
  bool seen = false;
  // Everything is captured by reference. This runs inside AskAboutPendingEdits's modal loop while
  // the locals above are still alive. It records the title, captions and default caption before
  // pressing.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    title = box->windowTitle();
    for (QAbstractButton* button : box->buttons()) captions << button->text();
    // Empty when the box has no default button, so the check on "&Set" below fails instead of
    // dereferencing null.
    defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
    GetParam().press(*box);
  });
  const PendingEditsAnswer answer = boxes.AskAboutPendingEdits(&parent, "NTB-3x60 Configurator", "Set them?");
  ASSERT_TRUE(seen);
  EXPECT_EQ(title, "NTB-3x60 Configurator");
  // Sorting makes the check independent of the order the style lays the buttons out in.
  captions.sort();
  // Each with an Alt key of its own.
  EXPECT_EQ(captions, (QStringList{"&Cancel", "&Discard", "&Set"}));
  EXPECT_EQ(defaultCaption, "&Set");
  EXPECT_EQ(answer, GetParam().answer);
  // Once the answer is returned, no box from this QtMessageBoxes may still be open.
  EXPECT_FALSE(boxes.anyOpen());
}

// Exact match on the caption, ampersand included. Returns null when nothing matches, and the "set"
// case would then click through null.
QAbstractButton* Captioned(QMessageBox& box, const QString& caption) {
  for (QAbstractButton* button : box.buttons())
    if (button->text() == caption) return button;
  return nullptr;
}

// Escape is expected to give the same answer as Cancel.
INSTANTIATE_TEST_SUITE_P(
    Answers, QtPendingEditsTest,
    testing::Values(
        PendingEditsCase{"set", [](QMessageBox& box) { Captioned(box, "&Set")->click(); }, PendingEditsAnswer::Set},
        PendingEditsCase{"discard", [](QMessageBox& box) { box.button(QMessageBox::Discard)->click(); },
                         PendingEditsAnswer::Discard},
        PendingEditsCase{"cancel", [](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); },
                         PendingEditsAnswer::Cancel},
        PendingEditsCase{"escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
                         PendingEditsAnswer::Cancel}),
    [](const testing::TestParamInfo<PendingEditsCase>& p) { return p.param.name; });

// The question before changes are dropped: Save, Discard and Cancel, Save the
// default, and what each answer (and Escape) gives.
struct SaveQuestionCase {
  const char* name;
  QMessageBox::StandardButton press;  // NoButton: Escape
  SaveAnswer answer;
};

void PrintTo(const SaveQuestionCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class QtSaveQuestionTest : public testing::TestWithParam<SaveQuestionCase> {};

TEST_P(QtSaveQuestionTest, offers_save_discard_and_cancel_with_save_the_default) {
  QWidget parent;
  parent.show();
  QtMessageBoxes boxes;
  bool seen = false;
  QMessageBox::StandardButtons shown;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QStringList captions;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    shown = box->standardButtons();
    for (QAbstractButton* button : box->buttons()) captions << button->text();
    // Maps the default push button back to its StandardButton, giving NoButton when there is no
    // default.
    defaultButton = box->standardButton(box->defaultButton());
    // A NoButton row stands for pressing Escape instead of a button.
    if (GetParam().press == QMessageBox::NoButton)
      QTest::keyClick(box, Qt::Key_Escape);
    else
      box->button(GetParam().press)->click();
  });
  const SaveAnswer answer = boxes.AskToSave(&parent, "Exit Query", "Exit?");
  ASSERT_TRUE(seen);
  EXPECT_EQ(shown, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_EQ(defaultButton, QMessageBox::Save);
  // Each with an Alt key of its own.
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"&Cancel", "&Discard", "&Save"}));
  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_FALSE(boxes.anyOpen());
}

// Escape, like Cancel, must answer Cancel, so no dismissal of the box can be taken as Save or
// Discard.
INSTANTIATE_TEST_SUITE_P(Answers, QtSaveQuestionTest,
                         testing::Values(SaveQuestionCase{"save", QMessageBox::Save, SaveAnswer::Save},
                                         SaveQuestionCase{"discard", QMessageBox::Discard, SaveAnswer::Discard},
                                         SaveQuestionCase{"cancel", QMessageBox::Cancel, SaveAnswer::Cancel},
                                         SaveQuestionCase{"escape", QMessageBox::NoButton, SaveAnswer::Cancel}),
                         [](const testing::TestParamInfo<SaveQuestionCase>& p) { return p.param.name; });

}  // namespace
}  // namespace ntb::ui::test
