/*
 * Keeps the app's message boxes from stacking. MessageBoxes counts the open boxes, and Show waits
 * until none are open, while the asking calls open at once because their callers need an answer.
 * Queued steps run in order from Closed as the count falls. QtMessageBoxes supplies the real boxes
 * through ShowBox, AskBox and AskPendingEditsBox.
 */
#include "ntb/ui/message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace ntb::ui {

void MessageBoxes::Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
  if (anyOpen()) {
    // The parent is held as a QPointer, so a window closed while waiting yields a box with no
    // parent rather than a dangling one.
    WhenNoneOpen([this, parent = QPointer<QWidget>(parent), kind, title, text] { Show(parent, kind, title, text); });
    return;
  }
  ++openBoxes_;
  ShowBox(parent, kind, title, text);
  Closed();
}

bool MessageBoxes::Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) {
  // Unlike Show, this does not wait: a question opens even over another box.
  ++openBoxes_;
  const bool answer = AskBox(parent, title, text, buttons);
  Closed();
  return answer;
}

PendingEditsAnswer MessageBoxes::AskAboutPendingEdits(QWidget* parent, const QString& title, const QString& text) {
  ++openBoxes_;
  const PendingEditsAnswer answer = AskPendingEditsBox(parent, title, text);
  Closed();
  return answer;
}

void MessageBoxes::WhenNoneOpen(std::function<void()> step) {
  if (!anyOpen()) {
    step();
    return;
  }
  // Steps wait in arrival order and are run by Closed.
  waiting_.push_back(std::move(step));
}

void MessageBoxes::Closed() {
  --openBoxes_;
  // A step may open a box of its own; the rest wait for it.
  while (!anyOpen() && !waiting_.empty()) {
    std::function<void()> step = std::move(waiting_.front());
    waiting_.pop_front();
    step();
  }
}

void QtMessageBoxes::ShowBox(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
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

bool QtMessageBoxes::AskBox(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) {
  // The default button is No or Cancel, and anything but an explicit Yes or Ok returns false.
  if (buttons == QuestionButtons::YesNo)
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

}  // namespace ntb::ui

namespace ntb::ui {

PendingEditsAnswer QtMessageBoxes::AskPendingEditsBox(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  QPushButton* set = box.addButton(QCoreApplication::translate("ntb::ui::MessageBoxes", "&Set"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QMessageBox::Discard);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Set is the default, and Escape gives Cancel.
  box.setDefaultButton(set);
  box.setEscapeButton(cancel);
  box.exec();
  // Closing the box any other way clicks neither Set nor Discard, so it reads as Cancel.
  if (box.clickedButton() == set) return PendingEditsAnswer::Set;
  if (box.clickedButton() == discard) return PendingEditsAnswer::Discard;
  return PendingEditsAnswer::Cancel;
}

}  // namespace ntb::ui
