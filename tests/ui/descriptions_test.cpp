// Controls whose caption does not say what they do carry a description: the
// same text as tooltip and as accessible description, for the pointer and
// for screen readers alike.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "case_name.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/dialogs/offline_window.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

// Chooses the top-level window that SetUp opens before the control is searched for in it.
enum class Window { Main, Wizard, Offline };

// One case: `name` labels the test instance, and `objectName` is the child searched for in the
// chosen window.
struct DescribedControl {
  const char* name;
  Window window;
  const char* objectName;
};

// Lets gtest print a failing case through the shared PrintCase helper rather than as raw bytes.
void PrintTo(const DescribedControl& c, std::ostream* out) { ::ntb::test::PrintCase(c, out); }

class DescribedControlTest : public testing::TestWithParam<DescribedControl> {
 protected:
  // The main window and the wizard need a connection first, and the wizard only exists once
  // WriteEDS is clicked; the offline window comes from the OnOffline_1 radio button, with no
  // connection.
  void SetUp() override {
    switch (GetParam().window) {
      case Window::Main:
        app.ConnectAndWait();
        window = &app.window();
        break;
      case Window::Wizard:
        app.ConnectAndWait();
        QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
        window = app.window().wizard();
        break;
      case Window::Offline:
        QTest::mouseClick(app.Find<QRadioButton>("OnOffline_1"), Qt::LeftButton);
        window = app.window().offlineWindow();
        break;
    }
    // If no window was opened, this failed assertion in SetUp stops the case before the test body
    // runs.
    ASSERT_NE(window, nullptr);
  }
  // findChild searches all descendants and returns null when no widget has that name, which the
  // test then reports with the name.
  QWidget* Control() const { return window->findChild<QWidget*>(GetParam().objectName); }

  AppUnderTest app;
  QWidget* window = nullptr;
};

TEST_P(DescribedControlTest, has_a_tooltip_that_is_also_its_accessible_description) {
  const QWidget* control = Control();
  ASSERT_NE(control, nullptr) << GetParam().objectName;
  // A tooltip of only spaces counts as empty here.
  EXPECT_FALSE(control->toolTip().trimmed().isEmpty());
  // An exact match: the accessible description must be the same text, not merely non-empty.
  EXPECT_EQ(control->accessibleDescription(), control->toolTip());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DescribedControlTest,
    testing::Values(DescribedControl{"port_list", Window::Main, "ComPort"},
                    DescribedControl{"connect", Window::Main, "Connect"},
                    DescribedControl{"rescan", Window::Main, "RescanPorts"},
                    DescribedControl{"build_eds_file", Window::Main, "WriteEDS"},
                    DescribedControl{"set", Window::Main, "SettingParameter"},
                    DescribedControl{"lock_the_module_setting", Window::Main, "EEP_Save_0"},
                    DescribedControl{"unlock", Window::Main, "EEP_Save_1"},
                    DescribedControl{"slot_0", Window::Main, "Slot_0"}, DescribedControl{"slot_1", Window::Main, "Slot_1"},
                    DescribedControl{"slot_2", Window::Main, "Slot_2"}, DescribedControl{"slot_3", Window::Main, "Slot_3"},
                    DescribedControl{"wizard_finish", Window::Wizard, "FinishButton"},
                    DescribedControl{"wizard_back", Window::Wizard, "BackButton"},
                    DescribedControl{"wizard_eds_folder_choice", Window::Wizard, "ChooseEdsFolder"},
                    DescribedControl{"offline_slot_0", Window::Offline, "Slot_0"},
                    DescribedControl{"offline_slot_3", Window::Offline, "Slot_3"}),
    ntb::test::ByName());

}  // namespace
}  // namespace ntb::ui::test
