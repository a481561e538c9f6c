#pragma once
// Every message box and question of the windows goes through this interface,
// so the window tests can answer questions and read what was shown.

#include <QString>

class QWidget;

namespace ntb::ui {

enum class QuestionButtons { OkCancel, YesNo };

// What a message tells, shown by its icon: a notice, a warning (an entry
// refused, a "Warning" from the device) or a failure.
enum class MessageKind { Information, Warning, Critical };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A message of `kind` with an OK button.
  virtual void Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
  // A question; true when the user chose OK or Yes.
  virtual bool Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) = 0;
};

// Modal QMessageBox dialogs.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void Show(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
  bool Ask(QWidget* parent, const QString& title, const QString& text, QuestionButtons buttons) override;
};

}  // namespace ntb::ui
