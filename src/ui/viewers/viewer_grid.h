#pragma once
#include <functional>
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

// The window's one frame holding the tab strip right over the grid. The tabs
// are reached by keyboard as in every tabbed window: Ctrl+Tab and
// Ctrl+PageDown go to the next one, Ctrl+Shift+Tab and Ctrl+PageUp to the one
// before, from anywhere in the window; Tab goes from the grid to the strip.
void LayOutTabbedGrid(QWidget& window, QGroupBox& frame, QTabBar& tabs, QTableWidget& grid);
// Gives `frame` the room of its largest tab (`fill` shows tab t in the grid),
// so that the window keeps its place and size as the user changes tabs; a
// smaller tab's grid stands at the top left of that room. Leaves `current` shown.
void KeepRoomOfLargestTab(QWidget& frame, int tabCount, int current, const std::function<void(int)>& fill);

// Height of the grid's frame around its rows and header, without the rows.
int GridFrameHeight(const QTableWidget& grid);

}  // namespace ntb::ui
