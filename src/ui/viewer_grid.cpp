/*
 * Provides the building blocks of the read-only grid viewers: a table that refuses editing and
 * shows no headers, and cells filled as selectable but uneditable items. It also gives measures (a
 * text's cell width, the frame height without rows) that let a viewer size a grid exactly to its
 * content. It lays a tab strip over a grid inside one group box and lets Escape close the window.
 */
#include "viewer_grid.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>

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
  return grid;
}

void SetCell(QTableWidget& grid, int row, int column, const QString& text, bool heading, Qt::Alignment alignment) {
  auto* item = new QTableWidgetItem(text);
  // Without ItemIsEditable the cell stays read-only on its own, apart from the grid's edit
  // triggers.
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
  // Example: a text 50 px wide, a focus-frame margin of 2 (so margin 3) and an average character
  // of 7 px give 50 + 6 + 7 + 1 = 64 px, one character of slack beyond the margins.
  return metrics.horizontalAdvance(text) + 2 * margin + metrics.averageCharWidth() + 1;
}

void CloseOnEscape(QWidget& window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

int GridFrameHeight(const QTableWidget& grid) {
  // The horizontal header counts only when shown; NewReadOnlyGrid hides it, so it adds height only
  // for a viewer that shows it again.
  const int header = !grid.horizontalHeader()->isHidden() ? grid.horizontalHeader()->sizeHint().height() : 0;
  return header + 2 * grid.frameWidth();
}

void LayOutTabbedGrid(QWidget& window, QGroupBox& frame, QTabBar& tabs, QTableWidget& grid) {
  auto* frameLayout = new QVBoxLayout(&frame);
  frameLayout->setSpacing(0);
  frameLayout->addWidget(&tabs);
  // Stretch 1 gives the grid all extra height, and spacing 0 keeps the tab strip flush on top of
  // it.
  frameLayout->addWidget(&grid, 1);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(&frame);
}

}  // namespace ntb::ui
