#pragma once
// "Compare Device with File": what a check of the connected device against a
// configuration file found, as ntbctl check tells it - a summary line and one
// row per difference, by where it is (slot and channel, the lock, the stored
// configuration) and what differs ("device 0x1A, file 0x1B").

#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace ntb::ui {

// A dialog of the main window (window-modal), deleted when closed.
class CompareDialog : public QDialog {
  Q_OBJECT

 public:
  // `summary`: "2 differences between the device on /dev/ttyUSB0 and line2.json".
  CompareDialog(const QString& summary, const std::vector<std::string>& differences, QWidget* parent);

  QString summary() const;
  // The rows as the lines ntbctl check prints ("slot 1 channel 0: device 0x1A, file 0x1B").
  QStringList lines() const;

 private:
  QLabel* summary_ = nullptr;
  QTreeWidget* list_ = nullptr;
};

}  // namespace ntb::ui
