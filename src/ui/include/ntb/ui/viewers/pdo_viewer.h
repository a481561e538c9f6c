#pragma once
// The PDO setting viewer (ShowPDO): the default PDO set of both directions as
// a read-only grid, one row per PDO in use, a tab strip choosing the direction.
// It copies the tables at construction; a later rebuild does not change it.
// Given the node's I/O map, it also names under the grid the channels that
// no enabled PDO carries, with what to do, and offers "Export I/O Map...".

#include <QDialog>
#include <functional>

#include "ntb/canopen/io_map.h"
#include "ntb/canopen/pdo_definitions.h"

class QTabBar;
class QTableWidget;

namespace ntb::ui {

class PdoViewer : public QDialog {
  Q_OBJECT
 public:
  explicit PdoViewer(const PdoTables& tables, QWidget* parent = nullptr);
  // `exportIoMap` runs when the user presses "Export I/O Map...".
  PdoViewer(const PdoTables& tables, const IoMap& ioMap, std::function<void()> exportIoMap, QWidget* parent);

 private:
  // Rewrites the whole grid for tab 0 (receive) or 1 (transmit).
  void Fill(int tab);

  PdoTables tables_;
  QTabBar* tabs_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace ntb::ui
