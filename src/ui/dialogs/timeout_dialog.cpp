#include "ntb/ui/dialogs/timeout_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string>

#include "ntb/util/text.h"
#include "ntb/ui/dialogs/message_boxes.h"
#include "ntb/ui/texts/ui_texts.h"

namespace ntb::ui {

TimeOutEntry ReadTimeOutEntry(std::string_view text) {
  // Rounded first, so that 0.3 is refused like 0 rather than becoming 0.
  const double rounded = std::nearbyint(LeadingNumber(text));
  if (!(rounded > 0) || rounded >= 100000) return TimeOutRefused::OutOfRange;
  if (rounded > std::numeric_limits<std::int16_t>::max()) return TimeOutRefused::AboveLargest;
  return TimeOutAccepted{static_cast<std::int16_t>(rounded)};
}

TimeOutDialog::TimeOutDialog(std::int16_t current, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), current_(current), messages_(messages) {
  setObjectName("TimeOut_F");
  setWindowTitle(tr("TimeOut Setting"));
  auto* label = new QLabel(UiText(kTimeOutCaption), this);
  label->setObjectName("Label1");
  value_ = new QLineEdit(QString::number(current), this);
  value_->setObjectName("TimeOutValue");
  label->setBuddy(value_);
  auto* ok = new QPushButton(tr("&OK"), this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(value_);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &TimeOutDialog::Confirm);
  // The dialog opens in the value, selected: what the user types replaces it.
  value_->setFocus();
  value_->selectAll();
}

void TimeOutDialog::Confirm() {
  const TimeOutEntry entry = ReadTimeOutEntry(value_->text().toStdString());
  if (const auto* accepted = std::get_if<TimeOutAccepted>(&entry)) {
    Q_EMIT timeOutChosen(accepted->milliseconds);
    close();
    return;
  }
  // The dialog stays open, with the old value selected, for a value that fits.
  value_->setText(QString::number(current_));
  messages_.Show(this, MessageKind::Warning, ToQString(kProgramTitle), UiText(kTimeOutRefusedMessage));
  value_->selectAll();
  value_->setFocus();
}

}  // namespace ntb::ui
