#include "ntb/ui/message_boxes.h"

#include <QMessageBox>

namespace ntb::ui {

void QtMessageBoxes::Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
  switch (kind) {
    case MessageKind::Information:
      QMessageBox::information(parent, title, text, QMessageBox::Ok);
      return;
    case MessageKind::Warning:
      QMessageBox::warning(parent, title, text, QMessageBox::Ok);
      return;
    case MessageKind::Critical:
      QMessageBox::critical(parent, title, text, QMessageBox::Ok);
      return;
  }
}

bool QtMessageBoxes::Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) {
  if (buttons == QuestionButtons::YesNo)
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

}  // namespace ntb::ui
