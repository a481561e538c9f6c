/*
 * Serves a Device on the master side of a pseudo-terminal. The Server loop sends any queued output
 * that is due, then waits in ppoll for input, room to write, or the next send time. Each chunk it
 * reads goes to Device::receive, and any reply is queued as one entry ready at now plus the
 * configured latency. With pacing on, sendDue lets out at most as many bytes as 86.8 us per
 * character allows since the line was last free. SIGINT and SIGTERM are blocked except inside
 * ppoll, and a hang-up replaces the pty and announces the new path on stdout.
 */
#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <system_error>

namespace ntbsim {

namespace {

using Clock = std::chrono::steady_clock;
// One character of 8N1 (start, 8 data, stop bit) at 115200 baud.
constexpr auto kCharacterTime = std::chrono::nanoseconds(86'806);

// Set only by RequestStop and polled by the serve loop between waits.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// A pty whose slave side we keep open ourselves, so a client closing the port
// does not hang the line up: the next client finds the same device.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) ThrowErrno("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) ThrowErrno("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) ThrowErrno("ptsname");
    slavePath_ = name;
    // Non-blocking, so reads and writes in the loop return EAGAIN instead of stalling the
    // simulator.
    if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) ThrowErrno("fcntl");
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ < 0) ThrowErrno("open " + slavePath_);
    // Raw, so a carriage return arrives as one and nothing is echoed by the line discipline.
    termios settings{};
    if (::tcgetattr(slaveHold_, &settings) != 0) ThrowErrno("tcgetattr");
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B115200);
    ::cfsetospeed(&settings, B115200);
    if (::tcsetattr(slaveHold_, TCSANOW, &settings) != 0) ThrowErrno("tcsetattr");
  }
  // Copies are deleted because the object owns two descriptors that its destructor closes.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (slaveHold_ >= 0) ::close(slaveHold_);
    if (master_ >= 0) ::close(master_);
  }

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slaveHold_ = -1;
  std::string slavePath_;
};

// The temporary name carries the pid, and rename() replaces an existing link in one step. For
// example, /tmp/ntb-port is built as /tmp/ntb-port.tmp1234 and then renamed over.
void PointLink(const std::filesystem::path& link, const std::string& target) {
  // Replace atomically, so a client never sees the link missing.
  auto temporary = link;
  temporary += ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) ThrowErrno("symlink " + temporary.string());
  if (::rename(temporary.c_str(), link.c_str()) != 0) ThrowErrno("rename to " + link.string());
}

// Removes the link only while it still points at this pty, so a link that now points elsewhere is
// left alone. If read_symlink fails, the empty path it returns never matches the target.
void RemoveLink(const std::filesystem::path& link, const std::string& target) {
  std::error_code error;
  if (std::filesystem::read_symlink(link, error) == target) ::unlink(link.c_str());
}

// Makes trace output readable: "\r" and "\n" are spelled out and other control or high bytes
// become \xNN, so byte 0x1B prints as \x1B.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

// One whole reply. ready is the earliest time its first byte may be written.
struct PendingOutput {
  Clock::time_point ready;
  std::string bytes;
};

class Server {
 public:
  // Holds references only, so the device and the options must outlive the Server.
  Server(Device& device, const ServeOptions& options) : device_(device), options_(options) {}

  // The pty is created and the link pointed before the path is printed, and endl flushes it so a
  // reader waiting for the first line can open the port at once.
  int run(std::ostream& announce) {
    pty_ = std::make_unique<PseudoTerminal>();
    if (options_.link) PointLink(*options_.link, pty_->slavePath());
    announce << pty_->slavePath() << std::endl;

    sigset_t blocked;
    sigset_t waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    // waitMask keeps the previous mask minus the two stop signals. ppoll unblocks them only while
    // it waits, so a signal that arrives just before the wait stays pending and interrupts ppoll
    // instead of being lost.
    if (::sigprocmask(SIG_BLOCK, &blocked, &waitMask) != 0) ThrowErrno("sigprocmask");
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    struct sigaction action{};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    while (!stopRequested) {
      const auto wake = sendDue(Clock::now());
      pollfd fd{.fd = pty_->master(), .events = POLLIN, .revents = 0};
      if (waitingForRoom_) fd.events |= POLLOUT;
      timespec timeout{};
      timespec* timeoutPointer = nullptr;
      // Without a wake time, or while waiting for room, ppoll waits with no limit. Example: 1.5 ms
      // left becomes 1500000 ns, giving tv_sec 0 and tv_nsec 1500000.
      if (wake && !waitingForRoom_) {
        const auto left = std::max(Clock::duration::zero(), *wake - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timeoutPointer = &timeout;
      }
      const int ready = ::ppoll(&fd, 1, timeoutPointer, &waitMask);
      if (ready < 0) {
        // An interrupted wait loops back so that stopRequested is checked.
        if (errno == EINTR) continue;
        ThrowErrno("ppoll");
      }
      if (fd.revents & POLLOUT) waitingForRoom_ = false;
      // A hang-up or error is also passed to receive, where the result of read decides what
      // happens.
      if (fd.revents & (POLLIN | POLLHUP | POLLERR)) receive();
    }
    if (options_.link) RemoveLink(*options_.link, pty_->slavePath());
    return EXIT_SUCCESS;
  }

 private:
  void receive() {
    char buffer[4096];
    const auto n = ::read(pty_->master(), buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      // Hung up although we hold the slave open: start over on a new pty.
      std::cerr << "ntbsim: line hung up, opening a new pseudo-terminal\n";
      if (options_.link) RemoveLink(*options_.link, pty_->slavePath());
      pty_.reset();
      pty_ = std::make_unique<PseudoTerminal>();
      if (options_.link) PointLink(*options_.link, pty_->slavePath());
      std::cout << pty_->slavePath() << std::endl;
      // Output still queued for the old client is dropped along with the pty.
      pending_.clear();
      sentOfFront_ = 0;
      return;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (options_.trace) std::cerr << "<< " << Escaped(bytes) << '\n';
    device_.receive(bytes);
    if (device_.hasOutput()) {
      auto output = device_.takeOutput();
      if (options_.trace) std::cerr << ">> " << Escaped(output) << '\n';
      pending_.push_back({Clock::now() + options_.latency, std::move(output)});
    }
  }

  // Writes what may go out by `now`; returns when the next byte may go.
  std::optional<Clock::time_point> sendDue(Clock::time_point now) {
    while (!pending_.empty()) {
      const auto& front = pending_.front();
      if (front.ready > now) return front.ready;
      const auto remaining = front.bytes.size() - sentOfFront_;
      auto allowed = remaining;
      if (options_.pace) {
        // Example: if now is 200 us past lineFree_, 200000 / 86806 is 2, so 3 characters are
        // allowed, and lineFree_ then moves 260.4 us ahead, which becomes the next wake time. When
        // now equals lineFree_, exactly 1 character is allowed.
        lineFree_ = std::max(lineFree_, front.ready);
        if (lineFree_ > now) return lineFree_;
        allowed = std::min<std::size_t>(remaining, static_cast<std::size_t>((now - lineFree_) / kCharacterTime) + 1);
      }
      const auto n = ::write(pty_->master(), front.bytes.data() + sentOfFront_, allowed);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) {
          waitingForRoom_ = true;
          return std::nullopt;
        }
        // The line is gone; what was pending is lost, as on a real cable.
        pending_.clear();
        sentOfFront_ = 0;
        return std::nullopt;
      }
      const auto written = static_cast<std::size_t>(n);
      sentOfFront_ += written;
      if (options_.pace) lineFree_ += kCharacterTime * static_cast<long>(written);
      if (sentOfFront_ == front.bytes.size()) {
        pending_.pop_front();
        sentOfFront_ = 0;
      } else if (written < allowed) {
        waitingForRoom_ = true;
        return std::nullopt;
      } else {
        return lineFree_;  // paced: the rest later
      }
    }
    return std::nullopt;
  }

  Device& device_;
  const ServeOptions& options_;
  std::unique_ptr<PseudoTerminal> pty_;
  std::deque<PendingOutput> pending_;
  // The count of bytes of the front entry already written. It is reset whenever that entry is
  // popped or the queue is cleared.
  std::size_t sentOfFront_ = 0;
  // The earliest time the next paced character may go. It starts at the clock's epoch and is
  // raised to each entry's ready time.
  Clock::time_point lineFree_{};
  bool waitingForRoom_ = false;
};

}  // namespace

// Returns EXIT_SUCCESS once a stop signal ends the loop. Failures come out as exceptions.
int Serve(Device& device, const ServeOptions& options, std::ostream& announce) {
  Server server(device, options);
  return server.run(announce);
}

}  // namespace ntbsim
