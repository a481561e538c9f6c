#include "ntb/link/qt_serial_port.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "port_lock.h"

namespace ntb {
namespace {

// How long a written command may take to leave for the line (a dozen bytes
// need about a millisecond at 115200 baud).
constexpr int kWriteFlushMilliseconds = 1000;
constexpr unsigned long kTimerSlackNanoseconds = 5'000;

int WholeMilliseconds(std::chrono::microseconds time) {
  // Rounded up, so a short remaining wait is not turned into a busy poll.
  const auto ms = (time.count() + 999) / 1000;
  return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

}  // namespace

std::string PortDevicePath(const std::string& name) {
  return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

QtSerialPort::QtSerialPort() = default;
QtSerialPort::~QtSerialPort() { close(); }

PortOpenResult QtSerialPort::open() {
  close();
  failureReason_.clear();
  // QSerialPort reports missing rights and another program's lock file alike;
  // the file's own permissions tell them apart, without touching the line.
  if (::access(PortDevicePath(name_).c_str(), R_OK | W_OK) != 0) {
    const int error = errno;
    failureReason_ = std::strerror(error);
    if (error == EACCES || error == EPERM) return PortOpenResult::PermissionDenied;
    if (error == ENOENT || error == ENOTDIR) return PortOpenResult::NoSuchPort;
    // A path too long or looping: QSerialPort's lock file would fail on it
    // and be taken for another program's.
    if (error == ENAMETOOLONG || error == ELOOP) return PortOpenResult::Failed;
  }
  // The device file the name ends at: Qt's lock file is then named after the
  // device (short, and the same for every name of it).
  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(QString::fromStdString(detail::ResolvePortPath(name_)));
  if (!port_->open(QIODevice::ReadWrite)) {
    const auto error = port_->error();
    if (failureReason_.empty()) failureReason_ = port_->errorString().toStdString();
    port_.reset();
    switch (error) {
      case QSerialPort::DeviceNotFoundError:
        return PortOpenResult::NoSuchPort;
      case QSerialPort::PermissionError:  // also the lock file of another program
        return PortOpenResult::Occupied;
      default:
        return PortOpenResult::Failed;
    }
  }
  if (!detail::LockOpenedPort(static_cast<int>(port_->handle()))) {
    failureReason_ = "another program holds the device";
    port_->close();
    port_.reset();
    return PortOpenResult::Occupied;
  }
  const bool configured = port_->setBaudRate(QSerialPort::Baud115200) && port_->setDataBits(QSerialPort::Data8) &&
                          port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::OneStop) &&
                          port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!configured) {
    failureReason_ = port_->errorString().toStdString();
    close();
    return PortOpenResult::Failed;
  }
  // DTR and RTS are left as the driver sets them; a pseudo-terminal has none.
  fd_ = static_cast<int>(port_->handle());
  // The link sleeps through characters still to come (87 us each); the
  // default timer slack of 50 us would make every such sleep late.
  ::prctl(PR_SET_TIMERSLACK, kTimerSlackNanoseconds, 0, 0, 0);
  return PortOpenResult::Opened;
}

bool QtSerialPort::isOpen() const { return fd_ >= 0; }

void QtSerialPort::close() {
  fd_ = -1;
  if (port_) {
    port_->close();
    port_.reset();
  }
}

std::size_t QtSerialPort::bytesWaiting() {
  if (!isOpen()) return 0;
  int count = 0;
  if (::ioctl(fd_, FIONREAD, &count) != 0) {
    close();
    return 0;
  }
  return static_cast<std::size_t>(std::max(count, 0));
}

void QtSerialPort::clearReceiveBuffer() {
  if (isOpen()) ::tcflush(fd_, TCIFLUSH);
}

std::size_t QtSerialPort::bytesToSend() { return isOpen() ? unsent_ : 0; }

std::string QtSerialPort::readAll() {
  if (!isOpen()) return {};
  // The descriptor does not block: one read takes what is there.
  char buffer[4096];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return {};
  if (n <= 0) {
    // The line is gone (e.g. the far end of a pseudo-terminal closed).
    close();
    return {};
  }
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool QtSerialPort::write(std::string_view bytes) {
  if (!isOpen()) return false;
  unsent_ = bytes.size();
  while (unsent_ > 0) {
    const ssize_t n = ::write(fd_, bytes.data() + (bytes.size() - unsent_), unsent_);
    if (n > 0) {
      unsent_ -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The driver's buffer is full: wait until it takes more, for a while.
      pollfd room{.fd = fd_, .events = POLLOUT, .revents = 0};
      if (::poll(&room, 1, kWriteFlushMilliseconds) == 1 && (room.revents & POLLOUT) != 0) continue;
      return true;  // bytesToSend() tells the caller what is left
    }
    close();
    return false;
  }
  return true;
}

bool QtSerialPort::waitForData(std::chrono::microseconds timeout) {
  if (!isOpen()) return false;
  pollfd data{.fd = fd_, .events = POLLIN, .revents = 0};
  const int ready = ::poll(&data, 1, WholeMilliseconds(timeout));
  if (ready <= 0) return false;  // time-out, or a signal: the caller looks at its clock
  if ((data.revents & POLLIN) != 0) return true;
  // Hung up or failed without data: a closed pseudo-terminal would report
  // this at once for ever.
  close();
  return false;
}

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports.push_back(info.systemLocation().toStdString());
  std::sort(ports.begin(), ports.end());
  return ports;
}

void RunOnLinkThread(const std::function<void()>& work) {
  // An exception must not end the link thread (that would end the program):
  // it is carried over and thrown again here.
  std::exception_ptr failure;
  std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  thread->start();
  thread->wait();
  if (failure) std::rethrow_exception(failure);
}

void RunOnLinkThreads(const std::vector<std::function<void()>>& works) {
  std::vector<std::exception_ptr> failures(works.size());
  std::vector<std::unique_ptr<QThread>> threads;
  threads.reserve(works.size());
  for (std::size_t i = 0; i < works.size(); ++i) {
    threads.emplace_back(QThread::create([&works, &failures, i] {
      try {
        works[i]();
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }));
    threads.back()->start();
  }
  for (const auto& thread : threads) thread->wait();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ntb
