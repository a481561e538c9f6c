/*
 * Helpers shared by the tabbed viewers: they create a read-only grid, set its cells, measure the
 * width a text needs and the height of the grid's frame, lay out the tab strip over the grid with
 * tab-switching shortcuts, and size the frame for its largest tab. A viewer creates the grid with
 * NewReadOnlyGrid, lays it out with LayOutTabbedGrid, then calls KeepRoomOfLargestTab with a fill
 * callback that uses SetCell and the measuring functions. The functions keep no state; each works
 * only on the widgets it is given.
 */
#include "viewers/viewer_grid.h"

#include "ntb/ui/platform/window_placement.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QTabBar>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

namespace ntb::ui {

QTableWidget* NewReadOnlyGrid(const QString& name, QWidget* parent) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setVisible(false);
  grid->setWordWrap(false);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Tab leaves the grid for the next control instead of going from cell to cell.
  grid->setTabKeyNavigation(false);
  return grid;
}

void SetCell(QTableWidget& grid, int row, int column, const QString& text, bool heading, Qt::Alignment alignment) {
  auto* item = new QTableWidgetItem(text);
  // Without ItemIsEditable, cells can be selected but never edited, whatever the edit triggers
  // are.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment(alignment);
  if (heading) {
    QFont bold = grid.font();
    bold.setBold(true);
    item->setFont(bold);
    item->setBackground(grid.palette().button());
  }
  grid.setItem(row, column, item);
}

int CellWidthFor(const QTableWidget& grid, const QString& text, bool heading) {
  QFont font = grid.font();
  font.setBold(heading);
  const QFontMetrics metrics(font);
  // The item delegate's text margins on both sides, and room for the grid line.
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  // For example, an advance of 40 with a focus-frame margin of 1 (margin 2) and an average
  // character width of 6 gives 40 + 4 + 6 + 1 = 51.
  return metrics.horizontalAdvance(text) + 2 * margin + metrics.averageCharWidth() + 1;
}

int GridFrameHeight(const QTableWidget& grid) {
  const QHeaderView& h = *grid.horizontalHeader();
  // A hidden header counts as 0. A header with a fixed height has that height as its minimum, so
  // max prefers it over the size hint.
  const int header = !h.isHidden() ? std::max(h.sizeHint().height(), h.minimumHeight()) : 0;
  return header + 2 * grid.frameWidth();
}

void LayOutTabbedGrid(QWidget& window, QGroupBox& frame, QTabBar& tabs, QTableWidget& grid) {
  auto* frameLayout = new QVBoxLayout(&frame);
  frameLayout->setSpacing(0);
  frameLayout->addWidget(&tabs);
  // With stretch 1 and top-left alignment, a smaller tab's grid sits in the corner of the room
  // kept for the largest tab.
  frameLayout->addWidget(&grid, 1, Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(ScrollingContent(window));
  layout->addWidget(&frame);
  tabs.setFocusPolicy(Qt::StrongFocus);
  const auto step = [&tabs](int by) {
    // Adding the count before the modulo keeps the index non-negative: stepping back from tab 0 of
    // 2 gives (0 - 1 + 2) % 2 = 1.
    if (tabs.count() > 0) tabs.setCurrentIndex((tabs.currentIndex() + by + tabs.count()) % tabs.count());
  };
  // Shift+Tab arrives as Backtab or as Tab with Shift, by platform.
  const std::array<std::pair<QKeySequence, int>, 5> keys = {{{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                             {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                                                             {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}};
  // The shortcuts are owned by the window, so they act from any widget in it. With tabs as the
  // context object, the connections end when the tab bar is destroyed. The init-capture copies
  // `by` because a structured binding cannot be captured directly before C++20.
  for (const auto& [sequence, by] : keys)
    QObject::connect(new QShortcut(sequence, &window), &QShortcut::activated, &tabs, [step, by = by] { step(by); });
}

void KeepRoomOfLargestTab(QWidget& frame, int tabCount, int current, const std::function<void(int)>& fill) {
  QSize room;
  for (int tab = 0; tab < tabCount; ++tab) {
    // Each tab is filled, then the layout is recomputed so that sizeHint reflects that tab's grid
    // size.
    fill(tab);
    if (QLayout* layout = frame.layout()) {
      layout->invalidate();
      layout->activate();
    }
    // Width and height grow separately, so the room may take its width from one tab and its height
    // from another.
    room = room.expandedTo(frame.sizeHint());
  }
  frame.setMinimumSize(room);
  // The current tab is filled last so that it is the one left on screen.
  fill(current);
}

}  // namespace ntb::ui
