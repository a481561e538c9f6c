#pragma once
// The PDO setting viewer (ShowPDO): the default PDO set of both directions as
// a read-only grid, one row per PDO in use, a tab strip choosing the direction.
// It copies the tables at construction; a later rebuild does not change it.

#include <QDialog>

#include "ntb/canopen/pdo_definitions.h"

class QTabBar;
class QTableWidget;

namespace ntb::ui {

class PdoViewer : public QDialog {
  Q_OBJECT
 public:
  explicit PdoViewer(const PdoTables& tables, QWidget* parent = nullptr);

 private:
  // Rewrites the whole grid for tab 0 (receive) or 1 (transmit).
  void Fill(int tab);

  PdoTables tables_;
  QTabBar* tabs_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace ntb::ui
