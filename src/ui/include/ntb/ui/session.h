#pragma once
// What the windows share for one run of the program: the device link on the
// serial port, the device model and its EEPROM image, the runner of the link
// operations and the message interface. The application owns one; windows
// hold a reference.

#include <cstdint>
#include <filesystem>
#include <string>

#include "ntb/canopen/eds_writer.h"
#include "ntb/link/console_link.h"
#include "ntb/link/device_image.h"
#include "ntb/model/device_model.h"
#include "ntb/ui/link_runner.h"
#include "ntb/ui/message_boxes.h"

namespace ntb::ui {

struct Session {
  Session(SerialPort& port, MessageBoxes& messageBoxes) : link(port), messages(messageBoxes) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ConsoleLink link;
  DeviceModel model;
  DeviceImage image;
  LinkRunner runner;
  MessageBoxes& messages;
  // The port of the last successful connect (a download goes there).
  std::string connectedPort;
  // The wizard's header texts and choices of its last Finish (EdsTextFields,
  // CommOptionFlags), and the folder the EDS file goes to.
  EdsTextFields edsTexts;
  std::uint8_t commOptionFlags = 0;
  std::filesystem::path edsFolder;
};

}  // namespace ntb::ui
