#pragma once
// The object dictionary viewer (ShowErrorSetting, "Device Object Information"):
// the process-data objects of the configured device, one grid column per
// object and one row per sub-index, four tabs of objects. It copies the grids
// at construction; later changes of the model do not reach it.

#include <QDialog>
#include <array>

#include "ntb/viewers/viewer_grids.h"
#include "ntb/model/device_model.h"

class QTabBar;
class QTableWidget;

namespace ntb::ui {

class ObjectViewer : public QDialog {
  Q_OBJECT
 public:
  explicit ObjectViewer(const DeviceModel& model, QWidget* parent = nullptr);

 private:
  // Rebuilds the grid for tab 0 to 3; any other index leaves it as it is.
  void Fill(int tab);

  std::array<ObjectGrid, kObjectTabs.size()> grids_;
  // Per tab: the base column width, which each column's factor scales.
  std::array<int, kObjectTabs.size()> baseColumnWidths_{};
  QTabBar* tabs_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

}  // namespace ntb::ui
