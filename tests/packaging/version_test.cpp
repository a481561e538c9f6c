// Every place a user reads the configurator's version shows the project's
// version of the top CMakeLists.txt, handed to this test by CMake
// (NTB_PROJECT_VERSION) apart from the generated ntb/version.h the programs
// are built with: each program's --version, and the app's About and splash
// windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/ui/dialogs/about_window.h"
#include "run_process.h"

namespace {

struct ProgramCase {
  std::string name;
  std::string path;
  std::string expected;  // the whole output of --version
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

std::vector<ProgramCase> Programs() {
  const std::string version = NTB_PROJECT_VERSION;
  const std::string platform = NTB_PLATFORM;
  std::vector<ProgramCase> programs{{"ntbctl", NTBCTL_PATH, "ntbctl " + version + " (" + platform + ")\n"}};
#ifdef NTBSIM_PATH
  programs.push_back({"ntbsim", NTBSIM_PATH, "ntbsim " + version + " (" + platform + ")\n"});
#endif
#ifdef NTBCONFIG_PATH
  programs.push_back({"ntbconfig", NTBCONFIG_PATH, "ntbconfig " + version + "\n"});
#endif
  return programs;
}

class ProgramVersion : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramVersion, prints_the_project_version) {
  const auto result = ntb::test::RunProcess({GetParam().path, "--version"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, GetParam().expected);
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramVersion, testing::ValuesIn(Programs()), ntb::test::ByName{});

// The text of the label `objectName` of `window`.
std::string LabelText(const QWidget& window, const char* objectName) {
  const auto* label = window.findChild<QLabel*>(objectName);
  return label ? label->text().toStdString() : "(no label " + std::string(objectName) + ")";
}

TEST(AppWindowsVersion, about_and_splash_show_the_project_version) {
  const std::string expected = std::string("Version ") + NTB_PROJECT_VERSION;
  ntb::ui::AboutWindow about;
  EXPECT_EQ(LabelText(about, "VersionText"), expected);
  ntb::ui::SplashWindow splash;
  EXPECT_EQ(LabelText(splash, "Revision"), expected);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
