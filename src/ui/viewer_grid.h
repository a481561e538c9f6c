#pragma once
// What the three read-only viewers share: a grid nobody can edit, cells set
// from texts, and the width a text needs in a cell.

#include <QString>

class QGroupBox;
class QTabBar;
class QTableWidget;
class QWidget;

namespace ntb::ui {

// A grid without editing, with its object name; Qt's own headers hidden.
QTableWidget* NewReadOnlyGrid(const QString& name, QWidget* parent);

// Sets a cell's text; a heading cell is bold on the button colour.
void SetCell(QTableWidget& grid, int row, int column, const QString& text, bool heading = false,
             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// Width a cell of `grid` needs to show `text` on one line, margins included.
int CellWidthFor(const QTableWidget& grid, const QString& text, bool heading = false);

// The window's one frame holding the tab strip right over the grid.
void LayOutTabbedGrid(QWidget& window, QGroupBox& frame, QTabBar& tabs, QTableWidget& grid);

// Escape closes the viewer window, as its close box does.
void CloseOnEscape(QWidget& window);

// Height of the grid's frame around its rows and header, without the rows.
int GridFrameHeight(const QTableWidget& grid);

}  // namespace ntb::ui
