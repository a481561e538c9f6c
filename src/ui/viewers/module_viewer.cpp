/*
 * Builds a self-deleting dialog that shows the device model's slots in a grid with one row per
 * used slot, capped at kModuleGridSlotRows. Cell texts come from BuildModuleGrid and are centred,
 * and headings are translated through CoreText. Every column gets the width of the widest heading
 * or cell. The grid is fixed to exactly its rows and columns with scroll bars off, placed in
 * scrolling window content, and the window is centred on screen.
 */
#include "ntb/ui/viewers/module_viewer.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ntb/viewers/viewer_grids.h"
#include "ntb/ui/dialogs/about_window.h"
#include "ntb/ui/texts/ui_texts.h"
#include "viewers/viewer_grid.h"

namespace ntb::ui {

ModuleViewer::ModuleViewer(const DeviceModel& model, QWidget* parent) : QDialog(parent) {
  setObjectName("ShowModule");
  setWindowTitle(tr("Module Information"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* frame = new QGroupBox(tr("Module Information"), this);
  frame->setObjectName("ModuleInfoFrame");
  auto* grid = NewReadOnlyGrid("ModuleInfoRecord", frame);
  grid->setColumnCount(static_cast<int>(kModuleGridColumns));
  // One row per slot of the device: no empty rows under them.
  const int slots = static_cast<int>(std::min(model.SlotsInUse().size(), kModuleGridSlotRows));
  grid->setRowCount(slots);
  QStringList headings;
  for (std::string_view h : kModuleGridHeadings) headings << CoreText(h);
  grid->setHorizontalHeaderLabels(headings);
  grid->horizontalHeader()->setVisible(true);
  grid->horizontalHeader()->setHighlightSections(false);

  const ModuleGridRows rows = BuildModuleGrid(model);
  // All columns equally wide, as wide as the widest heading or text needs.
  int width = 0;
  for (const QString& h : headings) width = std::max(width, CellWidthFor(*grid, h, true));
  for (std::size_t r = 0; r < static_cast<std::size_t>(slots); ++r) {
    for (std::size_t c = 0; c < kModuleGridColumns; ++c) {
      const QString text = ToQString(rows[r][c]);
      width = std::max(width, CellWidthFor(*grid, text));
      SetCell(*grid, static_cast<int>(r), static_cast<int>(c), text, false, Qt::AlignCenter);
    }
  }
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnWidth(c, width);
  // No current cell, so no cell shows focus when the dialog opens.
  grid->setCurrentCell(-1, -1);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // As large as its rows and columns: no blank part beside or under them.
  grid->setFixedSize(width * grid->columnCount() + 2 * grid->frameWidth(),
                       GridFrameHeight(*grid) + grid->rowCount() * grid->verticalHeader()->defaultSectionSize());

  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(grid);
  // ScrollingContent installs the dialog's own layout, so the dialog must have none before this
  // call.
  auto* layout = new QVBoxLayout(ScrollingContent(*this));
  layout->addWidget(frame);
  // This comes last because CentreOnScreen sizes the window from the size hints of the finished
  // layout.
  CentreOnScreen(*this);
}

}  // namespace ntb::ui
