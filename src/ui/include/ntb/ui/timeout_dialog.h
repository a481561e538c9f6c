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
  OutOfRange,    // not above 0 or not below 100000: the old value stays
  AboveLargest,  // 32768 to 99999: more than the link can wait; the old value stays
};
using TimeOutEntry = std::variant<TimeOutAccepted, TimeOutRefused>;

// Reads the text as the dialog does: the number it begins with (no number is
// 0), rounded half to even, then checked.
TimeOutEntry ReadTimeOutEntry(std::string_view text);

// Shown for an entry above the largest time-out.
inline constexpr std::string_view kTimeOutTooLargeMessage =
    "The time-out can be at most 32767 ms. The old value is kept.";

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
