#pragma once
// The slot module viewer (ShowModule, "Module Information"): one grid row per
// slot with its module's name and channel counts, filled once at construction.

#include <QDialog>

#include "ntb/model/device_model.h"

namespace ntb::ui {

class ModuleViewer : public QDialog {
  Q_OBJECT
 public:
  explicit ModuleViewer(const DeviceModel& model, QWidget* parent = nullptr);
};

}  // namespace ntb::ui
