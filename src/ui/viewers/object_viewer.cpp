#include "ntb/ui/viewers/object_viewer.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ntb/ui/texts/ui_texts.h"
#include "ntb/ui/platform/window_placement.h"
#include "viewers/viewer_grid.h"

namespace ntb::ui {
namespace {

constexpr int kIndexRow = 0;
constexpr int kDescriptionRow = 1;
constexpr int kEntryCountRow = 2;
// Body rows the window shows without scrolling at most; more scroll.
constexpr int kMaximumVisibleRows = 16;

int ScaledWidth(int base, double factor) { return static_cast<int>(std::lround(base * factor)); }

// Words of a text, for cells that may wrap at blanks.
QStringList Words(const QString& text) { return text.split(u' ', Qt::SkipEmptyParts); }

// The text of a cell: the headings of the first column in the user's language.
QString CellText(const ObjectGrid& grid, std::size_t row, std::size_t column) {
  return column == 0 ? CoreText(grid.cell(row, column)) : ToQString(grid.cell(row, column));
}

}  // namespace

ObjectViewer::ObjectViewer(const DeviceModel& model, QWidget* parent) : QDialog(parent) {
  setObjectName("ShowErrorSetting");
  setWindowTitle(tr("Device Object Information"));
  setAttribute(Qt::WA_DeleteOnClose);
  for (std::size_t t = 0; t < kObjectTabs.size(); ++t) grids_[t] = BuildObjectGrid(kObjectTabs[t], model);

  auto* frame = new QGroupBox(tr("Setting Result"), this);
  frame->setObjectName("SettingResultFrame");
  tabs_ = new QTabBar(frame);
  tabs_->setObjectName("DeviceObjectTab");
  tabs_->setExpanding(false);
  for (std::string_view caption : kObjectTabCaptions) tabs_->addTab(CoreText(caption));
  grid_ = NewReadOnlyGrid("DeviceObjectRecord", frame);
  grid_->setWordWrap(true);

  // Each tab's base column width: the smallest with which every text of the
  // tab fits its column on one line, the object names (which wrap) word by
  // word. A tab's columns are then as wide as its own texts need.
  for (std::size_t t = 0; t < grids_.size(); ++t) {
    const ObjectGrid& g = grids_[t];
    int& base = baseColumnWidths_[t];
    base = 1;
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
      for (std::size_t c = 0; c < g.columnCount(); ++c) {
        const bool heading = r <= kEntryCountRow || c == 0;
        const QString text = CellText(g, r, c);
        const QStringList pieces = r == kDescriptionRow ? Words(text) : QStringList{text};
        for (const QString& piece : pieces) {
          const int needed = CellWidthFor(*grid_, piece, heading);
          base = std::max(base, static_cast<int>(std::ceil(needed / g.widthFactors[c])));
        }
      }
    }
  }

  // Each tab sets the grid to its own columns and rows (Fill).
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  LayOutTabbedGrid(*this, *frame, *tabs_, *grid_);

  tabs_->setCurrentIndex(0);
  KeepRoomOfLargestTab(*frame, tabs_->count(), 0, [this](int tab) { Fill(tab); });
  connect(tabs_, &QTabBar::currentChanged, this, &ObjectViewer::Fill);
  adjustSize();
}

void ObjectViewer::Fill(int tab) {
  if (tab < 0 || tab >= static_cast<int>(grids_.size())) return;
  const ObjectGrid& g = grids_[static_cast<std::size_t>(tab)];
  grid_->clearContents();
  grid_->setColumnCount(static_cast<int>(g.columnCount()));
  for (std::size_t c = 0; c < g.columnCount(); ++c)
    grid_->setColumnWidth(static_cast<int>(c), ScaledWidth(baseColumnWidths_[static_cast<std::size_t>(tab)], g.widthFactors[c]));
  grid_->setRowCount(static_cast<int>(g.rows.size()));
  for (std::size_t r = 0; r < g.rows.size(); ++r) {
    for (std::size_t c = 0; c < g.columnCount(); ++c) {
      const bool heading = r <= kEntryCountRow || c == 0;
      const Qt::Alignment alignment = c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
      SetCell(*grid_, static_cast<int>(r), static_cast<int>(c), CellText(g, r, c), heading, alignment);
    }
  }
  // Object names may wrap onto a second line; the row never gets lower than the others.
  grid_->resizeRowToContents(kDescriptionRow);
  grid_->setRowHeight(kDescriptionRow, std::max(grid_->rowHeight(kDescriptionRow),
                                                grid_->verticalHeader()->defaultSectionSize()));
  grid_->setCurrentCell(-1, -1);

  // The grid is as high as this tab's rows (up to the frame rows and
  // kMaximumVisibleRows sub-indices; more scroll): no blank part under them.
  const int rows = grid_->rowCount();
  const int shown = std::min(rows, kMaximumVisibleRows + 3);
  int height = GridFrameHeight(*grid_);
  for (int r = 0; r < shown; ++r) height += grid_->rowHeight(r);
  grid_->setVerticalScrollBarPolicy(rows > shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  grid_->setFixedHeight(height);
  // As wide as this tab's columns: no blank beside them.
  int width = 2 * grid_->frameWidth();
  for (int c = 0; c < grid_->columnCount(); ++c) width += grid_->columnWidth(c);
  if (rows > shown) width += grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  grid_->setFixedWidth(width);
}

}  // namespace ntb::ui
