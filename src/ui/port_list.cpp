/*
 * Fills a combo box with the serial ports Qt finds. Each is shown as its location plus any
 * description, with the location kept as item data, and extra paths not yet listed are appended.
 * Reading the selection prefers that data, and selecting a path adds it when absent.
 */
#include "ntb/ui/port_list.h"

#include <QComboBox>
#include <QSerialPortInfo>

namespace ntb::ui {
namespace {

QString EntryText(const QSerialPortInfo& info) {
  const QString description = info.description().trimmed();
  return description.isEmpty() ? info.systemLocation()
                               : info.systemLocation() + QStringLiteral(" \u2014 ") + description;
}

}  // namespace

void FillPortList(QComboBox& box, const QStringList& extraPaths) {
  const QString wasSelected = SelectedPortPath(box);
  box.clear();
  QStringList paths;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    box.addItem(EntryText(info), info.systemLocation());
    paths << info.systemLocation();
  }
  for (const QString& path : extraPaths)
    if (!path.isEmpty() && !paths.contains(path)) {
      box.addItem(path, path);
      paths << path;
    }
  // A refill keeps the previous choice when its path is still listed; otherwise it selects the
  // first entry, or none (-1) when the box is empty.
  const int keep = box.findData(wasSelected);
  box.setCurrentIndex(keep >= 0 ? keep : (box.count() > 0 ? 0 : -1));
}

QString SelectedPortPath(const QComboBox& box) {
  const int index = box.currentIndex();
  // The text equals the current item's only while the user has not edited it; edited text is
  // returned trimmed instead.
  if (index >= 0 && box.currentText() == box.itemText(index)) return box.itemData(index).toString();
  return box.currentText().trimmed();
}

void SelectPortPath(QComboBox& box, const QString& path) {
  int index = box.findData(path);
  if (index < 0) {
    box.addItem(path, path);
    index = box.count() - 1;
  }
  box.setCurrentIndex(index);
}

}  // namespace ntb::ui
