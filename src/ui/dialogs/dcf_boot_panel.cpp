/*
 * Edits the boot-up values written into a DCF file: three time fields and a table of new COB-IDs,
 * one row per mapped PDO. ShowPdos fills the table and keeps the PDO set that Parameters later
 * checks against, so it must run first. Parameters reads the fields, parses each typed COB-ID and
 * asks BootUpProblem about the whole set. On failure it moves focus to the field at fault and
 * returns a message that starts with that field's caption. FollowCheckBox shows the panel only
 * while its check box is ticked.
 */
#include "ntb/ui/dialogs/dcf_boot_panel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/panel_controls.h"
#include "ntb/ui/platform/window_placement.h"
#include "ntb/ui/texts/ui_texts.h"
#include "ntb/util/text.h"

namespace ntb::ui {
namespace {

// The values of the time fields, in their order.
constexpr std::array kTimeValues = {BootUpValue::HeartbeatTime, BootUpValue::EventTimer, BootUpValue::InhibitTime};
// The object names of the time fields, in the same order.
constexpr std::array kTimeFieldNames = {"DcfHeartbeatMs", "DcfEventTimerMs", "DcfInhibitTime100us"};

// The table's columns: the PDO, the COB-ID the file gives it, the new one.
enum Column { kPdoColumn, kFileColumn, kNewColumn };
// Where a row keeps its PDO: the direction and the number 1 to 16.
constexpr int kDirectionRole = Qt::UserRole;
// A row's direction and number are kept as data on its PDO cell, so a row can be found and read
// back without parsing its text.
constexpr int kNumberRole = Qt::UserRole + 1;

// Strips the mnemonic marks for messages: "Producer hea&rtbeat time (ms):" becomes "Producer
// heartbeat time (ms):".
QString CaptionText(QString caption) { return caption.remove('&'); }

}  // namespace

DcfBootPanel::DcfBootPanel(QWidget* parent) : QGroupBox(tr("Boot-up parameters of the DCF file"), parent) {
  // kTimeValues, kTimeFieldNames, timeCaptions_, times_ and the pointers in Parameters all share
  // one order: heartbeat, event timer, inhibit time.
  setObjectName("DcfBootUp");
  timeCaptions_ = {tr("Producer hea&rtbeat time (ms):"), tr("E&vent timer of the analog transmit PDOs (ms):"),
                   tr("Inhibit time of the &analog transmit PDOs (×100 µs):")};
  const std::array<QString, 3> tips = {
      tr("Heartbeat producer time (1017) the master sets at boot, with the Heartbeat Protocol: 0 to %1 ms; "
         "empty: the device's default"),
      tr("Event timer (18xx sub 5) of the transmit PDOs with analog inputs: 0 to %1 ms; empty: the device's default"),
      tr("Inhibit time (18xx sub 3) of the transmit PDOs with analog inputs: 0 to %1 in units of 100 µs; "
         "empty: the device's default")};
  auto* note = new QLabel(tr("What the master writes to the node when it starts the network. An empty field leaves "
                             "the value as the file has it."),
                          this);
  note->setObjectName("DcfBootUpNote");
  note->setWordWrap(true);
  auto* form = new QFormLayout;
  // The number as typed; its range is the core's check.
  const QRegularExpression digits(QStringLiteral("[0-9]{0,9}"));
  for (std::size_t i = 0; i < times_.size(); ++i) {
    auto* field = new QLineEdit(this);
    field->setObjectName(kTimeFieldNames[i]);
    field->setValidator(new QRegularExpressionValidator(digits, field));
    // Each tip's %1 becomes kMaxBootUpTime.
    Describe(*field, tips[i].arg(kMaxBootUpTime));
    times_[i] = field;
    auto* caption = new QLabel(timeCaptions_[i], this);
    caption->setObjectName(QStringLiteral("%1Label").arg(QLatin1StringView(kTimeFieldNames[i])));
    caption->setBuddy(field);
    form->addRow(caption, field);
  }
  cobIdCaption_ = tr("New CO&B-IDs of the PDOs:");
  cobIds_ = new QTableWidget(0, 3, this);
  cobIds_->setObjectName("DcfPdoCobIds");
  cobIds_->setHorizontalHeaderLabels({tr("PDO"), tr("COB-ID in the file"), tr("New COB-ID")});
  cobIds_->verticalHeader()->hide();
  cobIds_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  cobIds_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the table for the next control instead of moving between its cells.
  cobIds_->setTabKeyNavigation(false);
  Describe(*cobIds_, tr("The COB-ID the master gives the PDO at boot: an 11-bit identifier, decimal or hexadecimal "
                        "with 0x (PDOs commonly use 0x181 to 0x57F); empty: as the file has it"));
  auto* cobIdLabel = new QLabel(cobIdCaption_, this);
  cobIdLabel->setObjectName("DcfPdoCobIdsLabel");
  cobIdLabel->setBuddy(cobIds_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addWidget(cobIdLabel);
  layout->addWidget(cobIds_);
}

void DcfBootPanel::ShowPdos(const PdoTables& pdos) {
  pdos_ = pdos;
  cobIds_->setRowCount(0);
  for (const PdoDirection direction : {PdoDirection::Transmit, PdoDirection::Receive}) {
    for (std::size_t p = 0; p < kPdosPerDirection; ++p) {
      const PdoDefinition& pdo = pdos.pdos(direction)[p];
      // PDOs with nothing mapped get no row; transmit rows come before receive rows.
      if (pdo.mappedCount == 0) continue;
      const int row = cobIds_->rowCount();
      cobIds_->insertRow(row);
      const int number = static_cast<int>(p) + 1;
      auto* name = new QTableWidgetItem(direction == PdoDirection::Transmit ? tr("Transmit PDO %1").arg(number)
                                                                            : tr("Receive PDO %1").arg(number));
      name->setData(kDirectionRole, static_cast<int>(direction));
      name->setData(kNumberRole, number);
      const QString id = ToQString("0x" + Hex(pdo.cobId));
      // A file COB-ID with bit 31 set is marked as disabled.
      auto* inFile = new QTableWidgetItem((pdo.cobId & 0x80000000u) != 0 ? tr("%1 (disabled)").arg(id) : id);
      // The PDO and file columns can be selected but not edited; only the new COB-ID cell is
      // editable.
      for (QTableWidgetItem* shown : {name, inFile}) shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      cobIds_->setItem(row, kPdoColumn, name);
      cobIds_->setItem(row, kFileColumn, inFile);
      cobIds_->setItem(row, kNewColumn, new QTableWidgetItem);
    }
  }
  // A line as high as the field that edits it; every line in view, as the
  // wizard's content scrolls as a whole.
  const int line = QLineEdit().sizeHint().height();
  for (int row = 0; row < cobIds_->rowCount(); ++row) cobIds_->setRowHeight(row, line);
  // Header, both frame edges and every row: a 24-pixel header, 1-pixel frame and three 26-pixel
  // rows give 104 pixels, so the table never scrolls inside itself.
  int height = cobIds_->horizontalHeader()->sizeHint().height() + 2 * cobIds_->frameWidth();
  for (int row = 0; row < cobIds_->rowCount(); ++row) height += cobIds_->rowHeight(row);
  cobIds_->setFixedHeight(height);
}

void DcfBootPanel::FollowCheckBox(QCheckBox& dcf) {
  setVisible(dcf.isChecked());
  connect(&dcf, &QCheckBox::toggled, this, [this](bool checked) {
    setVisible(checked);
    QWidget* shown = window();
    // Nothing more is done when the panel is hidden or while the window is not yet on screen.
    if (!checked || !shown->isVisible()) return;
    FitOnScreen(*shown);
    for (QWidget* above = parentWidget(); above; above = above->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(above)) {
        // Only the nearest enclosing scroll area is scrolled, with no extra margin, to bring the
        // newly shown panel into view.
        area->ensureWidgetVisible(this, 0, 0);
        break;
      }
  });
}

QString DcfBootPanel::FocusTime(BootUpValue value) {
  for (std::size_t i = 0; i < times_.size(); ++i)
    if (kTimeValues[i] == value) {
      times_[i]->setFocus(Qt::OtherFocusReason);
      return CaptionText(timeCaptions_[i]);
    }
  // A value that is not a time field, such as a COB-ID with no matching row, gets the group's
  // title as its caption.
  return title() + ':';
}

QString DcfBootPanel::FocusCobId(int row) {
  cobIds_->setCurrentCell(row, kNewColumn);
  cobIds_->setFocus(Qt::OtherFocusReason);
  // The row must exist; the result reads for example "New COB-IDs of the PDOs: Transmit PDO 1:".
  return CaptionText(cobIdCaption_) + ' ' + cobIds_->item(row, kPdoColumn)->text() + ':';
}

int DcfBootPanel::RowOf(const PdoCobIdChoice& pdo) const {
  for (int row = 0; row < cobIds_->rowCount(); ++row) {
    const QTableWidgetItem* item = cobIds_->item(row, kPdoColumn);
    if (item->data(kDirectionRole).toInt() == static_cast<int>(pdo.direction) &&
        item->data(kNumberRole).toInt() == pdo.pdoNumber)
      return row;
  }
  // -1 means no row shows that PDO.
  return -1;
}

std::expected<BootUpParameters, QString> DcfBootPanel::Parameters(const DeviceModel& model, bool heartbeat) {
  BootUpParameters parameters;
  std::array<std::optional<std::int64_t>*, 3> times = {&parameters.heartbeatMs, &parameters.eventTimerMs,
                                                       &parameters.inhibitTime100us};
  for (std::size_t i = 0; i < times_.size(); ++i) {
    const QString text = times_[i]->text().trimmed();
    // An empty field leaves its value unset; the range is checked later by BootUpProblem.
    if (!text.isEmpty()) *times[i] = text.toLongLong();
  }
  for (int row = 0; row < cobIds_->rowCount(); ++row) {
    const QString text = cobIds_->item(row, kNewColumn)->text().trimmed();
    if (text.isEmpty()) continue;
    const QTableWidgetItem* pdo = cobIds_->item(row, kPdoColumn);
    const auto id = ParseCobId(text.toStdString());
    // The first COB-ID that does not parse ends the reading, with focus on its cell.
    if (!id) return std::unexpected(FocusCobId(row) + ' ' + CoreText(std::string_view(id.error())));
    parameters.cobIds.push_back(
        {static_cast<PdoDirection>(pdo->data(kDirectionRole).toInt()), pdo->data(kNumberRole).toInt(), *id});
  }
  // The whole set is checked against the PDOs that ShowPdos last received, with heartbeat saying
  // which error control is chosen.
  if (auto problem = BootUpProblem(model, pdos_, heartbeat, parameters)) {
    const int row = problem->value == BootUpValue::PdoCobId ? RowOf(problem->pdo) : -1;
    const QString field = row >= 0 ? FocusCobId(row) : FocusTime(problem->value);
    // The core's composed text is used where it has one; otherwise the problem's plain reason is
    // used.
    return std::unexpected(field + ' ' + CoreText(problem->composed).value_or(ToQString(problem->Reason())));
  }
  return parameters;
}

}  // namespace ntb::ui
