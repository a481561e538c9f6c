#pragma once
// What the windows share for one run of the program: the session state
// (model, image, choices, selection, busy), the serial port the link jobs run
// on, the runner of those jobs and the message interface. The application
// owns one; windows hold a reference.

#include "ntb/link/console_link.h"
#include "ntb/session/session_state.h"
#include "ntb/ui/platform/app_memory.h"
#include "ntb/ui/link/link_runner.h"
#include "ntb/ui/dialogs/message_boxes.h"

namespace ntb::ui {

struct Session : SessionState {
  Session(SerialPort& serialPort, MessageBoxes& messageBoxes)
      : port(serialPort), runner(serialPort, *this, messageBoxes), messages(messageBoxes) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Used by the link jobs only.
  SerialPort& port;
  LinkRunner runner;
  MessageBoxes& messages;
  // What is remembered between runs; none when nothing is to be kept (tests).
  AppMemory* memory = nullptr;
};

}  // namespace ntb::ui
