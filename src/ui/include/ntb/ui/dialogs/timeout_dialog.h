#pragma once
// "TimeOut Setting" (TimeOut_F): changes how long each console exchange waits
// for the device's reply. The value lasts until the program ends.

#include <QDialog>
#include <cstdint>
#include <string_view>
#include <variant>

class QLineEdit;

namespace ntb::ui {

class MessageBoxes;

// What an entry in the dialog means: the new time-out, or why it is refused.
struct TimeOutAccepted {
  std::int16_t milliseconds;
};
enum class TimeOutRefused {
  OutOfRange,    // not above 0 or not below 100000
  AboveLargest,  // 32768 to 99999: more than the link can wait
};
using TimeOutEntry = std::variant<TimeOutAccepted, TimeOutRefused>;

// Reads the text as the dialog does: the number it begins with (no number is
// 0), rounded half to even, then checked.
TimeOutEntry ReadTimeOutEntry(std::string_view text);

// The dialog's caption states the range it takes; a refused entry gets the
// message and the dialog stays open.
inline constexpr std::string_view kTimeOutCaption = QT_TRANSLATE_NOOP("ntb::ui", "&Input TimeOut Value (1 to 32767 ms)");
inline constexpr std::string_view kTimeOutRefusedMessage =
    QT_TRANSLATE_NOOP("ntb::ui", "The time-out can be 1 to 32767 ms. The old value is kept.");

class TimeOutDialog : public QDialog {
  Q_OBJECT

 public:
  TimeOutDialog(std::int16_t current, MessageBoxes& messages, QWidget* parent = nullptr);
  QLineEdit* valueBox() const { return value_; }

 Q_SIGNALS:
  // A valid entry was confirmed.
  void timeOutChosen(std::int16_t milliseconds);

 private:
  void Confirm();

  std::int16_t current_;
  MessageBoxes& messages_;
  QLineEdit* value_;
};

}  // namespace ntb::ui
