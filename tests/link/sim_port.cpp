#include "sim_port.h"

#include <algorithm>
#include <thread>

namespace ntb::test {

PortOpenResult PieceLine::open() {
  reason_.clear();
  // A missing port is told with the system's reason, as the real backends tell it.
  constexpr const char* kNoSuchPortReason = "No such file or directory";
  if (refusal_) {
    if (*refusal_ == PortOpenResult::NoSuchPort) reason_ = kNoSuchPortReason;
    return *refusal_;
  }
  if (name_ == kOccupiedName) return PortOpenResult::Occupied;
  if (name_ == kDeniedName) return PortOpenResult::PermissionDenied;
  if (name_ == kBrokenName) {
    reason_ = "Input/output error";
    return PortOpenResult::Failed;
  }
  if (name_ != kPortName) {
    reason_ = kNoSuchPortReason;
    return PortOpenResult::NoSuchPort;
  }
  open_ = true;
  ++opens_;
  return PortOpenResult::Opened;
}

std::string PieceLine::readAll() {
  std::string bytes;
  bytes.swap(arrived_);
  return bytes;
}

bool PieceLine::write(std::string_view bytes) {
  if (!open_) return false;
  for (const char c : bytes) {
    pendingLine_ += c;
    if (c == '\r') {
      std::string line = pendingLine_.substr(0, pendingLine_.size() - 1);
      pendingLine_.clear();
      inFlight_ += answer(line);
      commands_.push_back(std::move(line));
    }
  }
  return true;
}

bool PieceLine::waitForData(std::chrono::microseconds timeout) {
  if (!arrived_.empty()) return true;
  if (inFlight_.empty()) {
    // A silent device: the wait runs its full time, as on a real line.
    // At least a microsecond: a wait shorter than that (rounded down to 0) still passes time.
    clock_.advance(std::max(timeout, std::chrono::microseconds(1)));
    return false;
  }
  const std::size_t n = std::min(pieceSize_, inFlight_.size());
  arrived_ += inFlight_.substr(0, n);
  inFlight_.erase(0, n);
  return true;
}

std::string SimPort::answer(const std::string& commandLine) {
  device_->receive(commandLine + "\r");
  std::string reply = device_->takeOutput();
  if (override_) {
    if (auto replaced = override_(commandLine, reply)) return *replaced;
  }
  return reply;
}

std::string ScriptedPort::answer(const std::string&) {
  if (replies_.empty()) return {};
  std::string reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

}  // namespace ntb::test
