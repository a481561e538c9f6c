#include "ntb/ui/message_boxes.h"

#include <QMessageBox>

namespace ntb::ui {

void QtMessageBoxes::Show(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

bool QtMessageBoxes::Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) {
  if (buttons == QuestionButtons::YesNo)
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

}  // namespace ntb::ui
