#include "ntb/ui/platform/port_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

#include "platform/system_ports.h"

namespace ntb::ui {

void FillPortList(QComboBox& box, const QStringList& extraPaths, const QString& lastUsedPath) {
  const QString wasSelected = SelectedPortPath(box);
  box.clear();
  QStringList paths;
  for (const PortEntry& port : OrderPortEntries(SystemPorts(), SystemPortPath(lastUsedPath).toStdString())) {
    const QString path = QString::fromStdString(port.path);
    box.addItem(QString::fromStdString(PortEntryText(port)), path);
    paths << path;
  }
  // The port used last comes first, also one the user typed (which no scan finds).
  if (const QString last = SystemPortPath(lastUsedPath); !last.isEmpty() && !paths.contains(last)) {
    box.insertItem(0, last, last);
    paths.prepend(last);
  }
  for (const QString& extra : extraPaths) {
    const QString path = SystemPortPath(extra);
    if (!path.isEmpty() && !paths.contains(path)) {
      box.addItem(path, path);
      paths << path;
    }
  }
  // The open list shows each entry whole, wider than the box where it must.
  box.view()->setMinimumWidth(box.view()->sizeHintForColumn(0) + 2 * box.view()->frameWidth() +
                              box.view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  const int keep = box.findData(SystemPortPath(wasSelected));
  box.setCurrentIndex(keep >= 0 ? keep : (box.count() > 0 ? 0 : -1));
}

QString SelectedPortPath(const QComboBox& box) {
  const int index = box.currentIndex();
  if (index >= 0 && box.currentText() == box.itemText(index)) return box.itemData(index).toString();
  // A typed port as the system writes it ("com9" is COM9 on Windows), in the title and the messages too.
  return SystemPortPath(box.currentText().trimmed());
}

void SelectPortPath(QComboBox& box, const QString& typed) {
  const QString path = SystemPortPath(typed);
  int index = box.findData(path);
  if (index < 0) {
    box.addItem(path, path);
    index = box.count() - 1;
  }
  box.setCurrentIndex(index);
}

}  // namespace ntb::ui
