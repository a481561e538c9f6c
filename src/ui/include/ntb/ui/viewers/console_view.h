#pragma once
// The console view (View -> Console): every line of the console exchanges of
// the app's link jobs in this run - what was sent, what came back, with the
// milliseconds since the port was opened, as ntbctl -v shows them - kept for
// the session (the newest kMaxLines) and saved to a text file for a support
// request.

#include <QDialog>
#include <QString>
#include <optional>

class QPlainTextEdit;

namespace ntb::ui {

class MessageBoxes;

class ConsoleView : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 20000;

  ConsoleView(MessageBoxes& messages, QWidget* parent);

  // Appends one exchange line (on the window thread, from a queued signal).
  void Append(const QString& line);
  // Writes every line kept to `path`; the reason when it cannot.
  std::optional<QString> SaveTo(const QString& path) const;
  QPlainTextEdit* text() const { return text_; }

 private:
  void Save();

  MessageBoxes& messages_;
  QPlainTextEdit* text_;
};

}  // namespace ntb::ui
