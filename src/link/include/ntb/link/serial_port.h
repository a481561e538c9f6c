#pragma once
// The serial port as the console transport sees it: a byte pipe to the device
// at 115200,8N1 that can be opened by name, polled for waiting bytes and
// waited on. The production port wraps QSerialPort (ntb::link_qt); tests put
// the in-process device simulator behind the same interface.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace ntb {

// Why opening a port failed, or that it did not.
enum class PortOpenResult {
  Opened,
  NoSuchPort,  // nothing with that name exists
  Occupied,    // held by another program (the port's lock or the driver refuses)
  Failed,      // exists and is free, but could not be opened or configured
  PermissionDenied,  // the user lacks the rights to read and write the device file
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // The port the next open() uses: a system path ("/dev/ttyUSB0") or a name
  // the backend understands.
  virtual void setPortName(std::string name) = 0;
  virtual std::string portName() const = 0;

  virtual PortOpenResult open() = 0;
  // The system's words for why the last open() failed ("No such file or
  // directory", "Input/output error"); empty when unknown.
  virtual std::string openFailureReason() const { return {}; }
  virtual bool isOpen() const = 0;
  virtual void close() = 0;

  // Received bytes waiting to be read.
  virtual std::size_t bytesWaiting() = 0;
  // Drops every received byte not read yet.
  virtual void clearReceiveBuffer() = 0;
  // Bytes written but not yet handed to the line.
  virtual std::size_t bytesToSend() = 0;
  // Every received byte waiting, as text.
  virtual std::string readAll() = 0;
  virtual bool write(std::string_view bytes) = 0;
  // Blocks until bytes are waiting or `timeout` has passed, without using the
  // CPU meanwhile. True when bytes are waiting. A port that fails while
  // waiting closes itself and returns false.
  virtual bool waitForData(std::chrono::microseconds timeout) = 0;
  // The time one character takes on the line (10 bits at 115200 baud), or 0
  // when the line has no such pace. Lets a reader sleep through characters
  // that must still come rather than wake for each one.
  virtual std::chrono::nanoseconds characterTime() const { return {}; }
};

}  // namespace ntb
