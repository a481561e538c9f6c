#pragma once
// The EDS wizard's boot-up parameters of the DCF file: what the master writes
// to the node when it starts the network (the heartbeat producer time, the
// event timer and inhibit time of the transmit PDOs with analog inputs, and
// a COB-ID per PDO the configuration maps), the same choices as ntbctl dcf's
// --heartbeat-ms, --event-timer-ms, --inhibit-time-100us, --tpdo-cob-id and
// --rpdo-cob-id. An empty field is a parameter not given. The panel only
// gathers the texts: reading a COB-ID and every check of the values are the
// core's (ParseCobId, BootUpProblem), so the wizard refuses what ntbctl
// refuses, for the same reason, said with the field's caption in the
// user's language.

#include <QGroupBox>
#include <array>
#include <expected>

#include "ntb/canopen/boot_up.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/model/device_model.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace ntb::ui {

class DcfBootPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit DcfBootPanel(QWidget* parent);

  // A line per PDO that maps data, with the COB-ID the file gives it.
  void ShowPdos(const PdoTables& pdos);
  // The panel is shown while `dcf` ("Write DCF file") is checked; its window
  // grows to show it where the screen has room.
  void FollowCheckBox(QCheckBox& dcf);

  // The parameters as typed, checked for `model` by the core as ntbctl dcf
  // checks its options (`heartbeat`: the configuration uses the heartbeat
  // protocol). A problem is said as the field's caption and the core's reason
  // ("Producer heartbeat time (ms): 70000 is beyond 0 to 65535 ms"), and the
  // field has the focus.
  std::expected<BootUpParameters, QString> Parameters(const DeviceModel& model, bool heartbeat);

 private:
  // Focuses the time field of `value`; its caption.
  QString FocusTime(BootUpValue value);
  // Focuses the new COB-ID of the table's `row`; the caption and the PDO.
  QString FocusCobId(int row);
  // The table's row of a PDO, or -1.
  int RowOf(const PdoCobIdChoice& pdo) const;

  PdoTables pdos_;
  // Heartbeat producer time, event timer, inhibit time.
  std::array<QLineEdit*, 3> times_{};
  std::array<QString, 3> timeCaptions_;
  QString cobIdCaption_;
  QTableWidget* cobIds_ = nullptr;
};

}  // namespace ntb::ui
