// The three read-only viewers: PDO setting result, device object information
// and module information, on configurations built as the off-line setup builds them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/offline_setup.h"
#include "ntb/ui/viewers/module_viewer.h"
#include "ntb/ui/viewers/object_viewer.h"
#include "ntb/ui/viewers/pdo_viewer.h"

namespace ntb::ui::test {
namespace {

DeviceModel Offline(const std::vector<std::string>& names, std::uint8_t nodeId = 5) {
  DeviceModel model;
  model.ResetSlots(static_cast<std::uint8_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) SetUpRecordFromModelName(model.slots[i], names[i]);
  SaveOfflineSetting(model, nodeId, 3);
  return model;
}

QString Cell(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}

QStringList Row(const QTableWidget& grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid.columnCount(); ++c) texts << Cell(grid, row, c);
  return texts;
}

QStringList Column(const QTableWidget& grid, int column) {
  QStringList texts;
  for (int r = 0; r < grid.rowCount(); ++r) texts << Cell(grid, r, column);
  return texts;
}

QStringList Headings(const QTableWidget& grid) {
  QStringList texts;
  for (int c = 0; c < grid.columnCount(); ++c) texts << grid.horizontalHeaderItem(c)->text();
  return texts;
}

void ClickTab(QTabBar& tabs, int index) {
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(index).center());
}

// Every cell is read-only and its text fits its column on one line (cells of
// `wrappingRow` only word by word).
void ExpectReadOnlyAndUnclipped(const QTableWidget& grid, int wrappingRow = -1) {
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < grid.rowCount(); ++r) {
    for (int c = 0; c < grid.columnCount(); ++c) {
      const QTableWidgetItem* item = grid.item(r, c);
      if (!item) continue;
      EXPECT_FALSE(item->flags() & Qt::ItemIsEditable) << r << "," << c;
      const QFontMetrics metrics(item->font());
      const QStringList pieces = r == wrappingRow ? item->text().split(' ') : QStringList{item->text()};
      for (const QString& piece : pieces)
        EXPECT_LT(metrics.horizontalAdvance(piece), grid.columnWidth(c)) << qPrintable(piece);
    }
  }
}

// The tab change goes through a mouse click at the centre of the tab's rectangle, so the viewer
// reacts as it does to a user and not to a direct setCurrentIndex call.
TEST(PdoViewer, shows_receive_pdos_first_and_transmit_pdos_on_their_tab) {
  // 16 digital inputs in slot 0, 8 analog inputs in slot 1, node ID 5.
  const PdoTables tables = RebuildPdoTables(Offline({"4023", "4012H8"}));
  auto* viewer = new PdoViewer(tables);
  viewer->show();
  EXPECT_EQ(viewer->objectName(), "ShowPDO");
  EXPECT_EQ(viewer->windowTitle(), "PDO Setting Result");
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(viewer->findChild<QGroupBox*>("Frame6")->title(), "Setting Result");
  auto* tabs = viewer->findChild<QTabBar*>("PDOParaTableTag");
  auto* grid = viewer->findChild<QTableWidget*>("PDOParaRecord");
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Receive PDO");
  EXPECT_EQ(tabs->tabText(1), "Transmit PDO");
  EXPECT_EQ(tabs->tabData(0).toString(), "R");
  EXPECT_EQ(tabs->tabData(1).toString(), "T");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(Headings(*grid), (QStringList{"PDO NO.", "COB-ID (Hex)", "Transmission Type", "Inhibit Time",
                                          "Event Timer", "Mapping 0", "Mapping 1", "Mapping 2", "Mapping 3",
                                          "Mapping 4", "Mapping 5", "Mapping 6", "Mapping 7"}));
  // Eight mapping columns, each reading "s--c--" when the PDO maps nothing there; rows with no
  // mapping end in this list.
  const QStringList empty(8, "s--c--");
  ASSERT_EQ(grid->rowCount(), 4);
  // Receive COB-IDs follow the CANopen predefined set, 0x100·(n+1) plus the node ID: for node 5,
  // PDO 1 is 0x205 and PDO 4 is 0x505. They are shown in hex without a prefix.
  EXPECT_EQ(Row(*grid, 0), QStringList({"1", "205", "255", "0", "0"}) + empty);
  EXPECT_EQ(Row(*grid, 3), QStringList({"4", "505", "255", "0", "0"}) + empty);

  // On the transmit tab the COB-IDs are 0x180 plus 0x100·(n−1) plus the node ID, which gives 185,
  // 285, 385 and 485 for node 5.
  ClickTab(*tabs, 1);
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(Column(*grid, 1), (QStringList{"185", "285", "385", "485"}));
  // Slot 0's 16 digital inputs fill two mapping entries, channels 00~07 and 08~15. Each analog
  // channel of slot 1 takes two adjacent entries, so PDO 2 carries channels 0–3 and PDO 3 channels
  // 4–7.
  EXPECT_EQ(Row(*grid, 0), (QStringList{"1", "185", "255", "0", "0", "s 0c00~07", "s 0c08~15", "s--c--", "s--c--",
                                        "s--c--", "s--c--", "s--c--", "s--c--"}));
  EXPECT_EQ(Row(*grid, 1), (QStringList{"2", "285", "255", "0", "0", "s 1c 0", "s 1c 0", "s 1c 1", "s 1c 1",
                                        "s 1c 2", "s 1c 2", "s 1c 3", "s 1c 3"}));
  EXPECT_EQ(Row(*grid, 2).mid(5), (QStringList{"s 1c 4", "s 1c 4", "s 1c 5", "s 1c 5", "s 1c 6", "s 1c 6",
                                               "s 1c 7", "s 1c 7"}));
  // The fourth transmit PDO maps nothing after the analog channels fill PDOs 2 and 3.
  EXPECT_EQ(Row(*grid, 3), QStringList({"4", "485", "255", "0", "0"}) + empty);
  ExpectReadOnlyAndUnclipped(*grid);

  // Back on the receive tab nothing of the transmit direction remains.
  ClickTab(*tabs, 0);
  // Switching back rebuilds every row from the receive table; the mapping columns being empty
  // proves no transmit entry was left behind.
  EXPECT_EQ(Column(*grid, 1), (QStringList{"205", "305", "405", "505"}));
  EXPECT_EQ(Row(*grid, 0).mid(5), empty);
  viewer->close();
}

TEST(PdoViewer, names_the_owners_of_mixed_and_pulse_module_data_and_extra_pdos) {
  // Transmit: the 43104's byte, the 4047's byte, then two 4016 modules with
  // four bytes each; the last two bytes open PDO 5 with an invalid COB-ID.
  PdoTables tables = RebuildPdoTables(Offline({"43104", "4047", "4016", "4016"}, 7));
  auto viewer = std::make_unique<PdoViewer>(tables);
  // This change happens after construction. Row 0 below still showing 187 (0x180+7) proves the
  // viewer holds its own copy.
  tables.transmitPdos[0].cobId = 0x999;  // the viewer shows its own copy
  auto* tabs = viewer->findChild<QTabBar*>("PDOParaTableTag");
  auto* grid = viewer->findChild<QTableWidget*>("PDOParaRecord");
  tabs->setCurrentIndex(1);
  // Transmit data fills a fifth PDO, one past the four of the predefined set, so this tab has five
  // rows while the receive tab keeps four.
  ASSERT_EQ(grid->rowCount(), 5);
  EXPECT_EQ(Row(*grid, 0), (QStringList{"1", "187", "255", "0", "0", "s 0c00~01", "s 1c00~07", "s 2c00~07",
                                        "s 2c08~15", "s 2c16~23", "s 2c24~31", "s 3c00~07", "s 3c08~15"}));
  EXPECT_EQ(Row(*grid, 1).mid(0, 10),
            (QStringList{"2", "287", "255", "0", "0", "s 0c 0", "s 0c 0", "s 0c 1", "s 0c 1", "s--c--"}));
  // PDO 5 has no predefined COB-ID, so the viewer shows 80000000: bit 31 set, the CANopen flag for
  // a PDO that is not valid.
  EXPECT_EQ(Row(*grid, 4), (QStringList{"5", "80000000", "255", "0", "0", "s 3c16~23", "s 3c24~31", "s--c--",
                                        "s--c--", "s--c--", "s--c--", "s--c--", "s--c--"}));
  ExpectReadOnlyAndUnclipped(*grid);
  // Here the tab is switched with setCurrentIndex instead of a click. The grid must still follow
  // it, going back to the four receive rows.
  tabs->setCurrentIndex(0);
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(Row(*grid, 0).mid(0, 7), (QStringList{"1", "207", "255", "0", "0", "s 0c00~01", "s--c--"}));
  EXPECT_EQ(Row(*grid, 1).mid(0, 8), (QStringList{"2", "307", "255", "0", "0", "s 0c 0", "s 0c 0", "s--c--"}));
}

class ObjectViewerTest : public testing::Test {
 protected:
  // The error and counter fields are edited before the viewer is built, so they appear in its
  // cells. The viewer reads the model only when constructed, as
  // keeps_what_it_showed_when_the_model_changes shows.
  void SetUp() override {
    model = Offline({"4013", "43104", "4044", "4047"});
    model.slots[0].aoErrorValue[1] = 0x8000;  // -10 V on the -10 V to +10 V range
    model.slots[0].aoErrorMode[1] = 0;
    model.slots[1].aoErrorValue[0] = 2000;  // no known scaling: raw value
    model.slots[2].counterXor[2] = 1;
    model.slots[2].counterFilterWidth[2] = 300;
    model.slots[3].pulseLong[0] = 1000;
    // The fixture owns the viewer through unique_ptr. A viewer with WA_DeleteOnClose must
    // therefore not be closed here, or it would be deleted twice.
    viewer = std::make_unique<ObjectViewer>(model);
    viewer->show();
    tabs = viewer->findChild<QTabBar*>("DeviceObjectTab");
    grid = viewer->findChild<QTableWidget*>("DeviceObjectRecord");
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(grid, nullptr);
  }

  DeviceModel model;
  std::unique_ptr<ObjectViewer> viewer;
  QTabBar* tabs = nullptr;
  QTableWidget* grid = nullptr;
};

TEST_F(ObjectViewerTest, opens_on_the_digital_objects) {
  EXPECT_EQ(viewer->objectName(), "ShowErrorSetting");
  EXPECT_EQ(viewer->windowTitle(), "Device Object Information");
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose));
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "DI/DO Object");
  EXPECT_EQ(tabs->tabText(1), "AI/AO Object");
  EXPECT_EQ(tabs->tabText(2), "T-4K Counter Object");
  EXPECT_EQ(tabs->tabText(3), "T-4K PWM Object");
  EXPECT_EQ(tabs->currentIndex(), 0);
  ASSERT_EQ(grid->columnCount(), 5);
  ASSERT_EQ(grid->rowCount(), 5);  // input bytes: 43104 and 4047; output byte: 43104
  // The grid is laid out on its side. Row 0 holds the object indexes and row 1 their descriptions.
  // Row 2 is sub-index 0, the entry count (two input bytes for 0x6000), and each later row is one
  // sub-index. Column 0 holds the labels.
  EXPECT_EQ(Row(*grid, 0), (QStringList{"Index", "0x6000", "0x6200", "0x6206", "0x6207"}));
  EXPECT_EQ(Row(*grid, 1), (QStringList{"Description", "Read DI", "Write DO", "DO Err Mode", "DO Err Value"}));
  EXPECT_EQ(Row(*grid, 2), (QStringList{"Sub-Index 0", "2", "1", "1", "1"}));
  // For the 43104's output byte, the DO error mode and error value columns show FF and 0.
  EXPECT_EQ(Row(*grid, 3), (QStringList{"Sub-Index 1", "S_1 43104_DI 0~ DI 1", "S_1 43104_DO 0~ DO 1", "FF", "0"}));
  EXPECT_EQ(Row(*grid, 4), (QStringList{"Sub-Index 2", "S_3 4047_DI 0~ DI 7", "", "", ""}));
  // Widths by factor of one base width: 1.1, 2, 2, 1.2, 1.2.
  EXPECT_EQ(grid->columnWidth(1), grid->columnWidth(2));
  EXPECT_EQ(grid->columnWidth(3), grid->columnWidth(4));
  // Each column's width is divided by its factor and the quotients must agree within a pixel,
  // which allows for rounding of each column.
  EXPECT_NEAR(grid->columnWidth(1) / 2.0, grid->columnWidth(3) / 1.2, 1.0);
  EXPECT_NEAR(grid->columnWidth(1) / 2.0, grid->columnWidth(0) / 1.1, 1.0);
  // Row 1 holds the descriptions, the only row allowed to wrap at its blanks.
  ExpectReadOnlyAndUnclipped(*grid, 1);
}

TEST_F(ObjectViewerTest, each_tab_sizes_the_grid_to_its_own_rows_and_columns) {
  // One grid height per tab is collected here; the set must end with more than one entry.
  std::set<int> heights;
  for (int t = 0; t < tabs->count(); ++t) {
    ClickTab(*tabs, t);
    // Events are processed so the layout settles for the new tab before positions and heights are
    // read.
    QApplication::processEvents();
    // The last row ends at the bottom of the grid's view, the last column at
    // its right edge: nothing cut, no blank part.
    const int last = grid->rowCount() - 1;
    EXPECT_EQ(grid->rowViewportPosition(last) + grid->rowHeight(last), grid->viewport()->height()) << "tab " << t;
    const int lastColumn = grid->columnCount() - 1;
    EXPECT_EQ(grid->columnViewportPosition(lastColumn) + grid->columnWidth(lastColumn), grid->viewport()->width())
        << "tab " << t;
    // The viewer's height follows its size hint on every tab, so the window grows and shrinks with
    // the tab's row count.
    EXPECT_EQ(viewer->height(), viewer->sizeHint().height()) << "tab " << t;
    heights.insert(grid->height());
  }
  EXPECT_GT(heights.size(), 1u);  // the tabs have different row counts here
}

// A tab's columns are as narrow as its own texts allow (each column keeps its
// share of the tab's width): the counter and pulse tabs of a device without
// counters or pulse outputs are not as wide as its analog names need.
TEST(ObjectViewerWidths, each_tab_is_as_narrow_as_its_own_texts_allow) {
  ObjectViewer viewer(Offline({"4012H16", "4013", "43111C", "43109"}));
  viewer.show();
  auto* tabs = viewer.findChild<QTabBar*>("DeviceObjectTab");
  auto* grid = viewer.findChild<QTableWidget*>("DeviceObjectRecord");
  for (int t = 0; t < tabs->count(); ++t) {
    ClickTab(*tabs, t);
    // The column with the least room to spare has no more than its cell margins.
    int leastRoom = grid->width();
    for (int c = 0; c < grid->columnCount(); ++c) {
      int widest = 0;
      for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* item = grid->item(r, c);
        if (!item) continue;
        const QFontMetrics metrics(item->font());
        // As in ExpectReadOnlyAndUnclipped, the description row counts only its longest word,
        // since it may wrap.
        for (const QString& piece : r == 1 ? item->text().split(' ') : QStringList{item->text()})
          widest = std::max(widest, metrics.horizontalAdvance(piece));
      }
      // The spare room is the column width less its widest text. The smallest spare room over all
      // columns shows whether any column is tight.
      leastRoom = std::min(leastRoom, grid->columnWidth(c) - widest);
    }
    // At least one column may keep no more than three average character widths of room. A tab
    // sized to another tab's wider texts would fail this.
    EXPECT_LE(leastRoom, 3 * grid->fontMetrics().averageCharWidth()) << "tab " << t;
  }
}

TEST_F(ObjectViewerTest, analog_tab_shows_error_values_as_physical_values) {
  ClickTab(*tabs, 1);
  ASSERT_EQ(grid->rowCount(), 8);  // 2 inputs, 5 outputs
  EXPECT_EQ(Row(*grid, 2), (QStringList{"Sub-Index 0", "2", "5", "5", "5"}));
  // Channel 0's error value was left at raw 0, shown as 0 V with error mode 1. Channel 1 shows the
  // 0x8000 and mode 0 that SetUp wrote.
  EXPECT_EQ(Row(*grid, 3), (QStringList{"Sub-Index 1", "S_1 43104_AI 0", "S_0 4013_AO 0", "1", "0 V"}));
  EXPECT_EQ(Row(*grid, 4), (QStringList{"Sub-Index 2", "S_1 43104_AI 1", "S_0 4013_AO 1", "0", "-10 V"}));
  // The 43104's output has no known scaling, so its raw 2000 is shown as a bare number without a
  // unit.
  EXPECT_EQ(Row(*grid, 7), (QStringList{"Sub-Index 5", "", "S_1 43104_AO 0", "1", "2000"}));
  ExpectReadOnlyAndUnclipped(*grid, 1);
}

TEST(ObjectViewerCurrentOutputs, show_ao_error_values_in_milliamps_of_their_list_ranges) {
  DeviceModel model = Offline({"43109C"});
  // Even channels take list position 0 and odd channels position 1. Per the expectations below,
  // those ranges are 0–20 mA and 4–20 mA.
  for (std::size_t ch = 0; ch < 4; ++ch) model.slots[0].channelSetting[ch] = ch % 2 == 0 ? 0 : 1;  // list positions
  model.slots[0].aoErrorValue = {0, 0, 4095, 2048};
  ObjectViewer viewer(model);
  viewer.show();
  auto* tabs = viewer.findChild<QTabBar*>("DeviceObjectTab");
  auto* grid = viewer.findChild<QTableWidget*>("DeviceObjectRecord");
  ClickTab(*tabs, 1);
  ASSERT_EQ(grid->rowCount(), 7);
  EXPECT_EQ(Row(*grid, 3).at(4), "0 mA");      // 0-20 mA, raw 0
  EXPECT_EQ(Row(*grid, 4).at(4), "4 mA");      // 4-20 mA, raw 0
  EXPECT_EQ(Row(*grid, 5).at(4), "20 mA");     // 0-20 mA, full scale
  // Raw 2048 of 4095 on 4–20 mA gives 4 + 16·2048/4095 = 4 + 8.00195, shown as 12.002 mA with
  // three decimals.
  EXPECT_EQ(Row(*grid, 6).at(4), "12.002 mA");  // 4-20 mA, half scale
}

TEST_F(ObjectViewerTest, counter_and_pulse_tabs_list_their_modules) {
  ClickTab(*tabs, 2);
  ASSERT_EQ(grid->columnCount(), 9);
  // The 11 rows are the index, description and sub-index 0 rows, plus one row per counter channel
  // for 8 channels.
  ASSERT_EQ(grid->rowCount(), 11);
  EXPECT_EQ(Row(*grid, 1), (QStringList{"Description", "Read Counter", "Read Overflow", "Reset", "Xor Register",
                                        "Frequency Mode", "Freq Update Time", "Low Pass filter status",
                                        "Low Pass filter (us)"}));
  EXPECT_EQ(Column(*grid, 1).mid(2, 3), (QStringList{"8", "S_2 4044_CNT 0", "S_2 4044_CNT 1"}));
  // Row 5 is sub-index 3, the 4044's counter channel 2. Its Xor Register cell reads 1 and its
  // filter width cell reads 300, both set in SetUp.
  EXPECT_EQ(Row(*grid, 5).mid(0, 5), (QStringList{"Sub-Index 3", "S_2 4044_CNT 2", "0", "0", "1"}));
  EXPECT_EQ(Cell(*grid, 5, 8), "300");
  ExpectReadOnlyAndUnclipped(*grid, 1);

  ClickTab(*tabs, 3);
  ASSERT_EQ(grid->columnCount(), 8);
  ASSERT_EQ(grid->rowCount(), 11);
  EXPECT_EQ(Row(*grid, 0), (QStringList{"Index", "0x3100", "0x3101", "0x3102", "0x3103", "0x3104", "0x3105",
                                        "0x3106"}));
  EXPECT_EQ(Column(*grid, 1).mid(2, 2), (QStringList{"8", "S_3 4047_PWM 0"}));
  // Row 3 is the first pulse channel; the 1000 in column 3 is the pulseLong[0] written in SetUp.
  EXPECT_EQ(Cell(*grid, 3, 3), "1000");
  // The text is compared exactly, so the spaces between the slot and the digit must match as well.
  EXPECT_EQ(Cell(*grid, 3, 7), "S_3          0");
  EXPECT_EQ(Cell(*grid, 4, 7), "");
  EXPECT_EQ(Cell(*grid, 10, 1), "S_3 4047_PWM 7");
  ExpectReadOnlyAndUnclipped(*grid, 1);
}

TEST_F(ObjectViewerTest, keeps_what_it_showed_when_the_model_changes) {
  // The name changes after construction, and the two clicks make the viewer rebuild its rows. The
  // old name still shows, so the viewer copied the model when built.
  model.slots[1].modelName = "changed";
  ClickTab(*tabs, 1);
  ClickTab(*tabs, 0);
  EXPECT_EQ(Cell(*grid, 3, 1), "S_1 43104_DI 0~ DI 1");
}

TEST(ModuleViewer, one_row_per_slot_with_the_channel_counts) {
  const DeviceModel model = Offline({"4022", "None", "43104", "4047"});
  // The viewer deletes itself on close (WA_DeleteOnClose), so the test allocates it with new and
  // ends with close() instead of a delete.
  auto* viewer = new ModuleViewer(model);
  viewer->show();
  EXPECT_EQ(viewer->objectName(), "ShowModule");
  EXPECT_EQ(viewer->windowTitle(), "Module Information");
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(viewer->findChild<QGroupBox*>("ModuleInfoFrame")->title(), "Module Information");
  auto* grid = viewer->findChild<QTableWidget*>("ModuleInfoRecord");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(Headings(*grid), (QStringList{"Slot No.", "Name", "DO Ch No.", "AO Ch No.", "DI Ch No.", "AI Ch No.",
                                          "CNT Ch No.", "PWM Ch No."}));
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(Row(*grid, 0), (QStringList{"0", "4022", "16", "0", "16", "0", "0", "0"}));
  // A "None" slot still gets its row, with zero in every channel count.
  EXPECT_EQ(Row(*grid, 1), (QStringList{"1", "None", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(Row(*grid, 2), (QStringList{"2", "43104", "2", "1", "2", "2", "0", "0"}));
  EXPECT_EQ(Row(*grid, 3), (QStringList{"3", "4047", "0", "0", "0", "0", "0", "8"}));
  EXPECT_EQ(grid->item(0, 1)->textAlignment(), Qt::AlignCenter);
  ExpectReadOnlyAndUnclipped(*grid);
  viewer->close();
}

// ---- sized to their content --------------------------------------------------

// The width of a grid's columns and frame, and the height of its rows, header and frame.
QSize ContentSize(const QTableWidget& grid) {
  // Width is both frame borders plus every column, plus the vertical scroll bar when shown. The
  // vertical header is not counted, and neither is a horizontal scroll bar in the height.
  int width = 2 * grid.frameWidth();
  for (int c = 0; c < grid.columnCount(); ++c) width += grid.columnWidth(c);
  if (grid.verticalScrollBar()->isVisible()) width += grid.verticalScrollBar()->width();
  int height = 2 * grid.frameWidth() + (grid.horizontalHeader()->isHidden() ? 0 : grid.horizontalHeader()->height());
  for (int r = 0; r < grid.rowCount(); ++r) height += grid.rowHeight(r);
  return {width, height};
}

// Room the window's frame and margins take around a grid, at most: the window's
// and the frame's layout margins and the frame's border (less than 60 pixels).
constexpr int kAroundTheGrid = 60;

struct ViewerCase {
  // The case name becomes the test's name suffix through the lambda passed to
  // INSTANTIATE_TEST_SUITE_P.
  const char* name;
  std::vector<std::string> modules;
  // Returns a new top-level viewer; the test takes ownership of it in a unique_ptr.
  std::function<QWidget*(const DeviceModel&)> open;
  const char* grid;
  const char* tabBar;  // nullptr: one grid without tabs
};
// gtest calls this to print the parameter in failure messages, instead of dumping its raw bytes.
void PrintTo(const ViewerCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class ViewerSizeTest : public testing::TestWithParam<ViewerCase> {};

// On every tab the grid shows all its columns and rows with no blank part
// under them; the window keeps one width on every tab, no wider than the
// widest tab's grid (or its tab strip) and its margins.
TEST_P(ViewerSizeTest, the_window_is_as_large_as_its_widest_grid_and_no_larger) {
  const ViewerCase& c = GetParam();
  const DeviceModel model = Offline(c.modules);
  std::unique_ptr<QWidget> viewer(c.open(model));
  viewer->show();
  // Sizes are read only once the window is exposed, because before that the layout may not have
  // given the grid its final size.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
  auto* grid = viewer->findChild<QTableWidget*>(c.grid);
  ASSERT_NE(grid, nullptr);
  auto* tabs = c.tabBar ? viewer->findChild<QTabBar*>(c.tabBar) : nullptr;
  int widest = 0;
  std::set<int> windowWidths;
  // Without a tab bar the loop runs once, checking the single grid.
  for (int t = 0; t < (tabs ? tabs->count() : 1); ++t) {
    if (tabs) ClickTab(*tabs, t);
    QApplication::processEvents();
    const QSize content = ContentSize(*grid);
    // The widest need across tabs includes the tab strip's hinted width, since the window must
    // also fit the strip.
    widest = std::max({widest, content.width(), tabs ? tabs->sizeHint().width() : 0});
    windowWidths.insert(viewer->width());
    EXPECT_GE(grid->width(), content.width()) << "tab " << t;
    // With a vertical scroll bar the rows do not all fit, so the height checks below do not apply
    // on that tab.
    if (grid->verticalScrollBar()->isVisible()) continue;
    const int last = grid->rowCount() - 1;
    ASSERT_GE(last, 0);
    // No blank part under the last row.
    EXPECT_EQ(grid->rowViewportPosition(last) + grid->rowHeight(last), grid->viewport()->height()) << "tab " << t;
    EXPECT_EQ(grid->height(), content.height()) << "tab " << t;
  }
  // A set with a single width means every tab left the window at the same width.
  EXPECT_EQ(windowWidths.size(), 1U) << "the window's width changed with its tab";
  EXPECT_LE(viewer->width(), widest + kAroundTheGrid) << "the widest grid needs " << widest;
}

// The cases pair a four-module and a one-module device for each viewer, covering wide grids and
// near-empty ones.
INSTANTIATE_TEST_SUITE_P(
    Viewers, ViewerSizeTest,
    testing::Values(
        ViewerCase{"pdo_viewer_of_four_modules", {"4022", "43104", "4044", "4047"},
                   [](const DeviceModel& model) -> QWidget* { return new PdoViewer(RebuildPdoTables(model)); },
                   "PDOParaRecord", "PDOParaTableTag"},
        ViewerCase{"pdo_viewer_of_one_module", {"4023"},
                   [](const DeviceModel& model) -> QWidget* { return new PdoViewer(RebuildPdoTables(model)); },
                   "PDOParaRecord", "PDOParaTableTag"},
        ViewerCase{"object_viewer_of_four_modules", {"4022", "43104", "4044", "4047"},
                   [](const DeviceModel& model) -> QWidget* { return new ObjectViewer(model); },
                   "DeviceObjectRecord", "DeviceObjectTab"},
        ViewerCase{"object_viewer_of_one_module", {"4023"},
                   [](const DeviceModel& model) -> QWidget* { return new ObjectViewer(model); },
                   "DeviceObjectRecord", "DeviceObjectTab"},
        ViewerCase{"module_viewer_of_four_slots", {"4022", "None", "43104", "4047"},
                   [](const DeviceModel& model) -> QWidget* { return new ModuleViewer(model); }, "ModuleInfoRecord",
                   nullptr},
        ViewerCase{"module_viewer_of_one_slot", {"4023"},
                   [](const DeviceModel& model) -> QWidget* { return new ModuleViewer(model); }, "ModuleInfoRecord",
                   nullptr}),
    [](const testing::TestParamInfo<ViewerCase>& p) { return p.param.name; });

TEST(ModuleViewer, has_a_row_for_each_slot_of_the_device_and_no_other) {
  for (const std::vector<std::string>& modules :
       {std::vector<std::string>{"4023"}, {"4023", "4022"}, {"4023", "4022", "None", "4047"}}) {
    ModuleViewer viewer(Offline(modules));
    auto* grid = viewer.findChild<QTableWidget*>("ModuleInfoRecord");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), static_cast<int>(modules.size()));
    // The last row names the last module, which shows no row was dropped or added at the end.
    EXPECT_EQ(Cell(*grid, grid->rowCount() - 1, 1), QString::fromStdString(modules.back()));
  }
}

// The headings break at their blanks to keep the columns narrow, and read in full.
TEST(PdoViewer, headings_read_in_full_word_by_word) {
  PdoViewer viewer(RebuildPdoTables(Offline({"4022", "43104", "4044", "4047"})));
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  auto* grid = viewer.findChild<QTableWidget*>("PDOParaRecord");
  QHeaderView* header = grid->horizontalHeader();
  // The header's words are measured in bold, on the assumption that the header draws its text in a
  // bold face.
  QFont bold = header->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const QString heading = grid->horizontalHeaderItem(c)->text();
    for (const QString& word : heading.split(' '))
      EXPECT_LT(metrics.horizontalAdvance(word), grid->columnWidth(c)) << qPrintable(heading);
  }
  // Two lines of heading fit the header.
  EXPECT_GE(header->height(), 2 * metrics.height());
  // Without the TextWordWrap flag the header would not break at the blanks, and long headings
  // would be cut.
  EXPECT_NE(header->defaultAlignment().toInt() & Qt::TextWordWrap, 0);
}

// ---- tabs by keyboard ---------------------------------------------------------

struct TabbedViewerCase {
  const char* name;
  std::function<QWidget*(const DeviceModel&)> open;
  const char* tabBar;
  const char* grid;
};
void PrintTo(const TabbedViewerCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

class TabsByKeyboardTest : public testing::TestWithParam<TabbedViewerCase> {};

// Ctrl+Tab and Ctrl+PageDown go to the next tab, Ctrl+PageUp and
// Ctrl+Shift+Tab to the one before, from the grid; Tab and Shift+Tab leave
// the grid for the tab bar.
TEST_P(TabsByKeyboardTest, every_tab_is_reached_from_the_grid_and_the_tab_bar_is_in_the_tab_order) {
  // Four modules give the object viewer its four tabs; the PDO viewer built from them has two.
  const DeviceModel model = Offline({"4013", "43104", "4044", "4047"});
  std::unique_ptr<QWidget> viewer(GetParam().open(model));
  viewer->show();
  viewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
  auto* tabs = viewer->findChild<QTabBar*>(GetParam().tabBar);
  auto* grid = viewer->findChild<QTableWidget*>(GetParam().grid);
  ASSERT_TRUE(tabs && grid);
  const int count = tabs->count();
  ASSERT_GE(count, 2);
  for (int step = 1; step <= count; ++step) {
    // Focus returns to the grid before each key, because the tab shortcuts are tested from the
    // grid.
    grid->setFocus();
    // Odd steps send Ctrl+Tab and even steps Ctrl+PageDown, so both keys are exercised. The
    // expected index step % count wraps around: with four tabs, steps 1 to 4 reach tabs 1, 2, 3
    // and then 0.
    const Qt::Key key = step % 2 ? Qt::Key_Tab : Qt::Key_PageDown;
    QTest::keyClick(grid, key, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), step % count) << "step " << step;
  }
  // The loop ends on tab 0, so Ctrl+PageUp must wrap back to the last tab.
  QTest::keyClick(grid, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), count - 1);
  QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(tabs->currentIndex(), count - 2);
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    grid->setFocus();
    // Shift+Tab arrives as Key_Backtab with Shift held, so both are sent together here.
    QTest::keyClick(grid, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), tabs) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
  }
  // From the tab bar the arrow keys choose the tab.
  const int before = tabs->currentIndex();
  QTest::keyClick(tabs, Qt::Key_Right);
  // The modulo lets the Right arrow wrap from the last tab back to the first.
  EXPECT_EQ(tabs->currentIndex(), (before + 1) % count);
}

// Only the tabbed viewers are listed here; the module viewer has no tab bar.
INSTANTIATE_TEST_SUITE_P(
    Viewers, TabsByKeyboardTest,
    testing::Values(
        TabbedViewerCase{"pdo_viewer",
                         [](const DeviceModel& model) -> QWidget* { return new PdoViewer(RebuildPdoTables(model)); },
                         "PDOParaTableTag", "PDOParaRecord"},
        TabbedViewerCase{"object_viewer", [](const DeviceModel& model) -> QWidget* { return new ObjectViewer(model); },
                         "DeviceObjectTab", "DeviceObjectRecord"}),
    [](const testing::TestParamInfo<TabbedViewerCase>& p) { return p.param.name; });

}  // namespace
}  // namespace ntb::ui::test
