// The wizard's boot-up parameters of the DCF file, typed as a user types
// them: valid ones give the DCF ntbctl dcf writes with the same options, byte
// for byte; values the core refuses are said with its reason (and the field)
// before anything is written, and on-line before the download, so the
// EEPROM keeps every byte. Without "Write DCF file" the panel is hidden and
// its values go nowhere.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/ui/dialogs/eds_wizard.h"
#include "ntb/ui/texts/translations.h"
#include "run_process.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace ntb::ui::test {
namespace {

namespace fs = std::filesystem;
using ntb::test::TemporaryFolder;

// The simulated device's modules (4012H8, 43105RC, 4030 and an empty slot):
// transmit PDOs 2 to 5 carry the analog inputs (PDO 5 disabled in the
// file), receive PDO 1 the digital outputs.
constexpr const char* kHeartbeatNode5 = R"({"slotCount": 4, "nodeId": 5, "baudRate": 500,
  "modules": ["4012H8", "43105RC", "4030", null],
  "channelSettings": {"0": [4, 4, 4, 4, 4, 4, 4, 4], "1": [26]}, "lock": true, "errorControl": "heartbeat"})";
constexpr const char* kNode32 = R"({"slotCount": 4, "nodeId": 32, "baudRate": 125,
  "modules": ["4012H8", "43105RC", "4030", null], "lock": false})";

fs::path WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A new COB-ID typed into the line of a PDO ("Transmit PDO 5").
struct CobIdEntry {
  const char* pdo;
  const char* text;
};

// What a user types into the panel.
struct BootUpEntries {
  const char* heartbeatMs = "";
  const char* eventTimerMs = "";
  const char* inhibitTime100us = "";
  std::vector<CobIdEntry> cobIds;
};

class DcfBootFixture {
 public:
  EdsWizard* OpenWizard() { return OpenEdsWizard(app, folder.path()); }
  static void Type(QLineEdit* field, const char* text) {
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(text));
  }
  // Types `text` into the new COB-ID cell of the line of `pdo`, as a double
  // click, the keys and Enter do.
  static void TypeCobId(QTableWidget* table, const QString& pdo, const char* text) {
    ASSERT_NE(table, nullptr);
    int row = 0;
    while (row < table->rowCount() && table->item(row, 0)->text() != pdo) ++row;
    ASSERT_LT(row, table->rowCount()) << "no line for " << pdo.toStdString();
    table->setCurrentCell(row, 2);
    table->editItem(table->item(row, 2));
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QString::fromUtf8(text));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text and closes the editor on its queue; the closed
    // editor goes, so the next line's is the only one.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(table->item(row, 2)->text(), QString::fromUtf8(text));
  }
  static void Enter(EdsWizard* wizard, const BootUpEntries& entries) {
    Type(wizard->findChild<QLineEdit*>("DcfHeartbeatMs"), entries.heartbeatMs);
    Type(wizard->findChild<QLineEdit*>("DcfEventTimerMs"), entries.eventTimerMs);
    Type(wizard->findChild<QLineEdit*>("DcfInhibitTime100us"), entries.inhibitTime100us);
    for (const CobIdEntry& entry : entries.cobIds)
      TypeCobId(wizard->findChild<QTableWidget*>("DcfPdoCobIds"), entry.pdo, entry.text);
  }
  // The error control chosen (heartbeat or node guarding), "Write DCF file"
  // checked and the entries typed.
  static void ChooseDcf(EdsWizard* wizard, bool heartbeatProtocol, const BootUpEntries& entries) {
    QTest::mouseClick(wizard->findChild<QRadioButton*>(heartbeatProtocol ? "ErrControl_1" : "ErrControl_0"),
                      Qt::LeftButton);
    wizard->findChild<QCheckBox*>("WriteDcfFile")->setChecked(true);
    Enter(wizard, entries);
  }
  void Finish(EdsWizard* wizard) {
    QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
    app.WaitUntilIdle();
    QApplication::processEvents();
  }
  std::vector<std::uint8_t> Eeprom() const { return {app.eeprom.image().begin(), app.eeprom.image().end()}; }

  TemporaryFolder folder;
  AppUnderTest app;
};

// ---- valid parameters: the bytes of ntbctl dcf -----------------------------

struct ValidCase {
  const char* name;
  BootUpEntries entries;
  std::vector<std::string> options;  // ntbctl dcf's options for the same values
};
void PrintTo(const ValidCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class WizardBootUpTest : public DcfBootFixture, public testing::TestWithParam<ValidCase> {};

TEST_P(WizardBootUpTest, the_dcf_is_byte_for_byte_what_ntbctl_dcf_writes_with_the_same_options) {
  const ValidCase& c = GetParam();
  const fs::path config = WriteText(folder.path() / "line2.json", kHeartbeatNode5);
  ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(config.string())));
  ntb::test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000");
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  wizard->findChild<QCheckBox*>("WriteDcfFile")->setChecked(true);
  Enter(wizard, c.entries);
  Finish(wizard);
  const fs::path cliFolder = folder.path() / "cli";
  fs::create_directory(cliFolder);
  std::vector<std::string> arguments = {NTBCTL_PATH, "dcf", config.string(), "--out-dir", cliFolder.string()};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const auto cli = ntb::test::RunProcess(arguments);
  ntb::test::UnsetEnvironment("SOURCE_DATE_EPOCH");
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  EXPECT_TRUE(app.messages.shown.empty()) << app.messages.shown[0].text.toStdString();
  EXPECT_EQ(app.Status(), "Produce EDS file is OK");
  ASSERT_TRUE(fs::is_regular_file(folder.path() / "COPn5.dcf"));
  const std::string written = ntb::test::ReadFileText(folder.path() / "COPn5.dcf");
  EXPECT_TRUE(written == ntb::test::ReadFileText(cliFolder / "COPn5.dcf")) << "the wizard's DCF differs from ntbctl dcf";
}

// A table rather than temporaries in the macro: GCC 12 at -O3 warns that the
// vectors of such temporaries may be used uninitialised.
const std::vector<ValidCase> kValid = {
    {"none_given", {}, {}},
    {"heartbeat_event_timer_and_inhibit_time",
     {"1000", "100", "50", {}},
     {"--heartbeat-ms", "1000", "--event-timer-ms", "100", "--inhibit-time-100us", "50"}},
    {"the_largest_times",
     {"65535", "65535", "65535", {}},
     {"--heartbeat-ms", "65535", "--event-timer-ms", "65535", "--inhibit-time-100us", "65535"}},
    {"cob_ids_hexadecimal_and_decimal",
     {"", "", "", {{"Transmit PDO 5", "0x1c5"}, {"Receive PDO 1", "538"}}},
     {"--tpdo-cob-id", "5=0x1C5", "--rpdo-cob-id", "1=0x21A"}},
    {"every_parameter",
     {"250", "0", "10", {{"Transmit PDO 2", "0x2A5"}, {"Transmit PDO 5", "0x1C5"}}},
     {"--heartbeat-ms", "250", "--event-timer-ms", "0", "--inhibit-time-100us", "10", "--tpdo-cob-id", "2=0x2A5",
      "--tpdo-cob-id", "5=0x1C5"}},
};

INSTANTIATE_TEST_SUITE_P(Parameters, WizardBootUpTest, testing::ValuesIn(kValid),
                         [](const testing::TestParamInfo<ValidCase>& p) { return std::string(p.param.name); });

// ---- refused parameters: nothing written, the EEPROM as it was -------------

struct RefusedCase {
  const char* name;
  bool heartbeatProtocol;  // the wizard's error control choice
  BootUpEntries entries;
  const char* message;  // the field's caption and the core's reason
  const char* focused;  // the object name of the field that takes the focus
};
void PrintTo(const RefusedCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

const std::vector<RefusedCase> kRefused = {
    {"a_heartbeat_of_70000_ms",
     true,
     {"70000", "", "", {}},
     "Producer heartbeat time (ms): 70000 is beyond 0 to 65535 ms",
     "DcfHeartbeatMs"},
    {"an_inhibit_time_beyond_65535",
     true,
     {"", "", "65536", {}},
     "Inhibit time of the analog transmit PDOs (×100 µs): 65536 is beyond 0 to 65535 "
     "(100 us units)",
     "DcfInhibitTime100us"},
    {"a_heartbeat_with_node_guarding",
     false,
     {"1000", "", "", {}},
     "Producer heartbeat time (ms): the configuration uses node guarding, so the node has no "
     "heartbeat producer time (1017); choose the heartbeat protocol (\"errorControl\": \"heartbeat\" in a "
     "configuration file)",
     "DcfHeartbeatMs"},
    {"one_cob_id_for_two_pdos",
     true,
     {"", "", "", {{"Transmit PDO 5", "0x1C5"}, {"Receive PDO 1", "0x1C5"}}},
     "New COB-IDs of the PDOs: Transmit PDO 5: receive PDO 1 uses 0x1C5 too; every PDO "
     "needs an identifier of its own",
     "DcfPdoCobIds"},
    {"a_cob_id_in_the_sdo_range",
     true,
     {"", "", "", {{"Transmit PDO 5", "0x590"}}},
     "New COB-IDs of the PDOs: Transmit PDO 5: 0x581 to 0x5FF is SDO (server to client) in "
     "CANopen; choose another (PDOs commonly use 0x181 to 0x57F)",
     "DcfPdoCobIds"},
    {"a_cob_id_that_is_no_number",
     true,
     {"", "", "", {{"Receive PDO 1", "0x2G0"}}},
     "New COB-IDs of the PDOs: Receive PDO 1: the COB-ID is a number, decimal or "
     "hexadecimal with 0x",
     "DcfPdoCobIds"},
};

class WizardBootUpRefusalTest : public DcfBootFixture,
                                public testing::TestWithParam<std::tuple<RefusedCase, bool>> {};

TEST_P(WizardBootUpRefusalTest, is_refused_with_the_cores_reason_before_anything_is_written) {
  const auto& [c, online] = GetParam();
  if (online) {
    app.ConnectAndWait();
  } else {
    const fs::path config = WriteText(folder.path() / "node32.json", kNode32);
    ASSERT_TRUE(app.window().OpenConfiguration(QString::fromStdString(config.string())));
  }
  EdsWizard* wizard = OpenWizard();
  ASSERT_NE(wizard, nullptr);
  ChooseDcf(wizard, c.heartbeatProtocol, c.entries);
  const std::vector<std::uint8_t> before = Eeprom();
  const std::size_t commands = app.port->commands().size();
  app.messages.shown.clear();
  Finish(wizard);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text.toStdString(), c.message);
  EXPECT_EQ(app.messages.shown[0].kind, MessageKind::Warning);
  EXPECT_EQ(app.Status(), "EDS file not written");
  EXPECT_EQ(wizard->focusWidget(), wizard->findChild<QWidget*>(c.focused));
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_FALSE(wizard->downloaded());
  EXPECT_EQ(app.port->commands().size(), commands);  // nothing was sent
  EXPECT_EQ(Eeprom(), before);
  EXPECT_FALSE(fs::exists(folder.path() / "COPn32.eds"));
  EXPECT_FALSE(fs::exists(folder.path() / "COPn32.dcf"));
}

INSTANTIATE_TEST_SUITE_P(Values, WizardBootUpRefusalTest, testing::Combine(testing::ValuesIn(kRefused), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<RefusedCase, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_on_line" : "_off_line");
                         });

// In German the whole message is German: the field's caption and the core's
// reason with each piece it was put together from (a PDO, what CANopen keeps
// an identifier for).
const std::vector<RefusedCase> kRefusedInGerman = {
    {"a_heartbeat_of_70000_ms",
     true,
     {"70000", "", "", {}},
     "Producer-Heartbeat-Zeit (ms): 70000 liegt außerhalb von 0 bis 65535 ms",
     "DcfHeartbeatMs"},
    {"a_heartbeat_with_node_guarding",
     false,
     {"1000", "", "", {}},
     "Producer-Heartbeat-Zeit (ms): die Konfiguration verwendet Node-Guarding, daher hat der Knoten keine "
     "Heartbeat-Producer-Zeit (1017); wählen Sie das Heartbeat-Protokoll (\"errorControl\": \"heartbeat\" in "
     "einer Konfigurationsdatei)",
     "DcfHeartbeatMs"},
    {"one_cob_id_for_two_pdos",
     true,
     {"", "", "", {{"Sende-PDO 5", "0x1C5"}, {"Empfangs-PDO 1", "0x1C5"}}},
     "Neue COB-IDs der PDOs: Sende-PDO 5: Empfangs-PDO 1 verwendet 0x1C5 ebenfalls; jedes PDO braucht einen "
     "eigenen Identifier",
     "DcfPdoCobIds"},
    {"a_cob_id_in_the_sdo_range",
     true,
     {"", "", "", {{"Sende-PDO 5", "0x590"}}},
     "Neue COB-IDs der PDOs: Sende-PDO 5: 0x581 bis 0x5FF ist in CANopen SDO (Server an Client); wählen Sie eine "
     "andere (PDOs nutzen meist 0x181 bis 0x57F)",
     "DcfPdoCobIds"},
    {"the_sync_identifier",
     true,
     {"", "", "", {{"Sende-PDO 5", "0x80"}}},
     "Neue COB-IDs der PDOs: Sende-PDO 5: 0x80 ist SYNC (1005)",
     "DcfPdoCobIds"},
    {"a_cob_id_that_is_no_number",
     true,
     {"", "", "", {{"Empfangs-PDO 1", "0x2G0"}}},
     "Neue COB-IDs der PDOs: Empfangs-PDO 1: die COB-ID ist eine Zahl, dezimal oder hexadezimal mit 0x",
     "DcfPdoCobIds"},
};

class WizardBootUpRefusalInGermanTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(WizardBootUpRefusalInGermanTest, says_the_caption_and_the_reason_in_german) {
  const RefusedCase& c = GetParam();
  const Translations german{QLocale(QStringLiteral("de_DE"))};
  DcfBootFixture f;
  const fs::path config = WriteText(f.folder.path() / "node32.json", kNode32);
  ASSERT_TRUE(f.app.window().OpenConfiguration(QString::fromStdString(config.string())));
  EdsWizard* wizard = f.OpenWizard();
  ASSERT_NE(wizard, nullptr);
  f.ChooseDcf(wizard, c.heartbeatProtocol, c.entries);
  f.app.messages.shown.clear();
  f.Finish(wizard);
  ASSERT_EQ(f.app.messages.shown.size(), 1u);
  EXPECT_EQ(f.app.messages.shown[0].text.toStdString(), c.message);
  EXPECT_EQ(wizard->focusWidget(), wizard->findChild<QWidget*>(c.focused));
  EXPECT_FALSE(fs::exists(f.folder.path() / "COPn32.dcf"));
}

INSTANTIATE_TEST_SUITE_P(Values, WizardBootUpRefusalInGermanTest, testing::ValuesIn(kRefusedInGerman),
                         [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

// ---- without "Write DCF file" ----------------------------------------------

TEST(WizardBootUpPanelTest, is_shown_only_while_write_dcf_file_is_checked_and_its_values_go_nowhere_without_it) {
  DcfBootFixture f;
  f.app.ConnectAndWait();
  EdsWizard* wizard = f.OpenWizard();
  ASSERT_NE(wizard, nullptr);
  auto* dcf = wizard->findChild<QCheckBox*>("WriteDcfFile");
  auto* panel = wizard->findChild<QGroupBox*>("DcfBootUp");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  dcf->setChecked(true);
  EXPECT_TRUE(panel->isVisible());
  // Values the core refuses, then the box unchecked again: Finish downloads
  // and writes the EDS file only.
  f.Enter(wizard, {"70000", "", "", {{"Transmit PDO 5", "0x590"}}});
  dcf->setChecked(false);
  EXPECT_FALSE(panel->isVisible());
  f.app.messages.shown.clear();
  f.Finish(wizard);
  EXPECT_TRUE(f.app.messages.shown.empty()) << f.app.messages.shown[0].text.toStdString();
  EXPECT_EQ(f.app.Status(), "Produce .EDS file is OK");
  EXPECT_TRUE(fs::is_regular_file(f.folder.path() / "COPn32.eds"));
  EXPECT_FALSE(fs::exists(f.folder.path() / "COPn32.dcf"));
}

// The EDS file cannot be written after the download: Finish writes it and the
// DCF file elsewhere without a second download, and the DCF is the one made
// for the download (its choices can no longer change).
TEST(WizardBootUpPanelTest, after_the_download_the_dcf_keeps_the_parameters_it_was_made_with) {
  DcfBootFixture f;
  f.app.ConnectAndWait();
  EdsWizard* wizard = f.OpenWizard();
  ASSERT_NE(wizard, nullptr);
  auto* dcf = wizard->findChild<QCheckBox*>("WriteDcfFile");
  auto* panel = wizard->findChild<QGroupBox*>("DcfBootUp");
  dcf->setChecked(true);
  f.Enter(wizard, {"", "100", "", {}});
  // The folder takes files when Finish checks it and is gone when the download has ended.
  const fs::path missing = f.folder.path() / "missing";
  fs::create_directory(missing);
  wizard->SetEdsFolder(missing);
  QTest::mouseClick(wizard->findChild<QPushButton*>("FinishButton"), Qt::LeftButton);
  ASSERT_TRUE(f.app.session().busy());
  EXPECT_FALSE(panel->isEnabled());
  fs::remove(missing);
  f.app.WaitUntilIdle();
  QApplication::processEvents();
  ASSERT_TRUE(wizard->downloaded());
  EXPECT_FALSE(dcf->isEnabled());
  EXPECT_FALSE(panel->isEnabled());
  const std::size_t commands = f.app.port->commands().size();
  wizard->SetEdsFolder(f.folder.path());
  f.Finish(wizard);
  EXPECT_EQ(f.app.port->commands().size(), commands);  // no second download
  EXPECT_EQ(f.app.Status(), "Produce .EDS file is OK");
  ASSERT_TRUE(fs::is_regular_file(f.folder.path() / "COPn32.dcf"));
  // The event timer of 100 ms (0x64) in the analog transmit PDOs.
  EXPECT_NE(ntb::test::ReadFileText(f.folder.path() / "COPn32.dcf").find("ParameterValue=0x64"), std::string::npos);
}

// Each field's caption is its buddy with an Alt key of its own (the wizard's
// keyboard test checks that no other control has it), never Alt+F, the main
// window's File menu; in English and in German.
struct CaptionCase {
  const char* language;  // "" for English
  std::array<const char*, 4> captions;
};
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << (*c.language ? c.language : "en"); }

class WizardBootUpCaptionTest : public testing::TestWithParam<CaptionCase> {};

TEST_P(WizardBootUpCaptionTest, each_field_has_a_caption_with_an_alt_key_that_is_not_f) {
  const CaptionCase& c = GetParam();
  std::optional<Translations> translations;
  if (*c.language) translations.emplace(QLocale(QString::fromLatin1(c.language)));
  AppUnderTest app;
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  const std::array<const char*, 4> fields = {"DcfHeartbeatMs", "DcfEventTimerMs", "DcfInhibitTime100us",
                                             "DcfPdoCobIds"};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto* label = wizard->findChild<QLabel*>(QString::fromLatin1(fields[i]) + "Label");
    ASSERT_NE(label, nullptr) << fields[i];
    EXPECT_EQ(label->text(), QString::fromUtf8(c.captions[i]));
    EXPECT_EQ(label->buddy(), wizard->findChild<QWidget*>(fields[i]));
    const QKeySequence key = QKeySequence::mnemonic(label->text());
    EXPECT_FALSE(key.isEmpty()) << fields[i];
    EXPECT_NE(key, QKeySequence(Qt::ALT | Qt::Key_F)) << fields[i];
    EXPECT_FALSE(label->buddy()->toolTip().isEmpty()) << fields[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WizardBootUpCaptionTest,
    testing::Values(CaptionCase{"", {"Producer hea&rtbeat time (ms):", "E&vent timer of the analog transmit PDOs (ms):",
                                     "Inhibit time of the &analog transmit PDOs (×100 µs):", "New CO&B-IDs of the PDOs:"}},
                    CaptionCase{"de_DE",
                                {"Producer-Heartbeat-Zei&t (ms):", "E&vent-Timer der analogen Sende-PDOs (ms):",
                                 "Sperrzeit der &analogen Sende-PDOs (×100 µs):", "&Neue COB-IDs der PDOs:"}}),
    [](const testing::TestParamInfo<CaptionCase>& p) {
      return std::string(*p.param.language ? "german" : "english");
    });

// The lines of the table: a PDO that maps data, with the COB-ID the file gives it.
TEST(WizardBootUpPanelTest, lists_each_pdo_that_maps_data_with_the_cob_id_of_the_file) {
  AppUnderTest app;
  app.ConnectAndWait();
  QTest::mouseClick(app.Find<QPushButton>("WriteEDS"), Qt::LeftButton);
  EdsWizard* wizard = app.window().wizard();
  ASSERT_NE(wizard, nullptr);
  auto* table = wizard->findChild<QTableWidget*>("DcfPdoCobIds");
  ASSERT_NE(table, nullptr);
  std::vector<std::string> lines;
  for (int row = 0; row < table->rowCount(); ++row)
    lines.push_back(table->item(row, 0)->text().toStdString() + " " + table->item(row, 1)->text().toStdString() +
                    " [" + table->item(row, 2)->text().toStdString() + "]");
  EXPECT_EQ(lines, (std::vector<std::string>{"Transmit PDO 2 0x2A0 []", "Transmit PDO 3 0x3A0 []",
                                             "Transmit PDO 4 0x4A0 []", "Transmit PDO 5 0x80000000 (disabled) []",
                                             "Receive PDO 1 0x220 []"}));
}

}  // namespace
}  // namespace ntb::ui::test
