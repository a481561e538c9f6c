#pragma once
// ConsoleLink drives the device's line-oriented console over a SerialPort: it
// sends a command and waits for a known text in the reply (SendAndExpect), or
// reads the number the device shows before its value prompt "-->"
// (SendAndReadValue). Waits are event-driven on a monotonic clock and bounded
// by ResponseTimeout. The link also holds the port chosen for the next
// operation and the LinkBusy flag that keeps a second operation out.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ntb/link/serial_port.h"
#include "ntb/util/text.h"  // HexTextToNumber

namespace ntb {

// Prompts of the console modes and the value prompt of the EEPROM editor.
inline constexpr std::string_view kMainPrompt = "t4KCAN";
inline constexpr std::string_view kEepromPrompt = "[EEPROM:]";
inline constexpr std::string_view kPassThroughPrompt = "[COM0:]";
inline constexpr std::string_view kValuePrompt = "-->";
// Every prompt the console ends a reply with, whatever mode it is in.
inline constexpr std::array<std::string_view, 4> kConsolePrompts = {"t4KCAN>", kEepromPrompt, kPassThroughPrompt,
                                                                    kValuePrompt};

// The time the link's waits run on: the system's steady clock, or a
// simulated one (fuzzing, tests) on which a wait costs no real time.
class LinkClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~LinkClock() = default;
  virtual time_point now() = 0;
  virtual void sleepUntil(time_point until) = 0;
};

// The steady clock; it holds no state.
LinkClock& SteadyLinkClock();

class ConsoleLink {
 public:
  static constexpr std::int16_t kDefaultResponseTimeout = 300;
  // The device needs a moment to start answering; the time-out clock starts
  // only after this pause. A reply arriving within it is taken at once.
  static constexpr std::chrono::milliseconds kReplyGracePeriod{5};
  // Reads of the transmit count before a command counts as not sent.
  static constexpr int kTransmitChecks = 10;
  // How often a wait looks whether its job has been asked to stop.
  static constexpr std::chrono::milliseconds kStopCheckInterval{50};

  explicit ConsoleLink(SerialPort& port, LinkClock& clock = SteadyLinkClock()) : port_(port), clock_(clock) {}
  ConsoleLink(const ConsoleLink&) = delete;
  ConsoleLink& operator=(const ConsoleLink&) = delete;

  SerialPort& port() { return port_; }

  // The port the next link operation opens; empty when none is chosen.
  void SelectPort(std::string name) { selectedPort_ = std::move(name); }
  const std::string& SelectedPort() const { return selectedPort_; }

  // Milliseconds each exchange waits for its reply (after the grace period).
  std::int16_t ResponseTimeout() const { return responseTimeout_; }
  void SetResponseTimeout(std::int16_t milliseconds) { responseTimeout_ = milliseconds; }

  // The stop request of the job that owns the link (a connect the user
  // cancels): once made, every exchange fails at once, also one waiting for
  // its reply, and WaitMilliseconds returns. The job tells it apart from a
  // time-out with StopRequested.
  void SetStopToken(std::stop_token token) { stop_ = std::move(token); }
  bool StopRequested() const { return stop_.stop_requested(); }

  // After SendAndExpect: the text received before the expected text, or all
  // text received when the exchange failed by time-out.
  const std::string& ResponseBuffer() const { return responseBuffer_; }

  // Sends `command` (blanks at both ends removed, a carriage return added) and
  // waits until `expected` (blanks at both ends removed) appears in the reply.
  // An empty expected text never matches.
  bool SendAndExpect(std::string_view command, std::string_view expected);

  // For an exchange whose result the sequence ignores: sends `command` and
  // waits only until the console shows any of its prompts (kConsolePrompts),
  // i.e. until the device has finished its reply, whichever prompt it is.
  // Only a silent device costs the whole time-out. True when a prompt came;
  // ResponseBuffer then holds the text before it.
  bool SendAndSettle(std::string_view command);

  // Sends `command`, waits for "-->" and returns the number between `key` and
  // the prompt. Empty on time-out, when the key is empty or missing, or when it
  // stands after the prompt.
  std::optional<double> SendAndReadValue(std::string_view command, std::string_view key);

  // Returns once at least `milliseconds` have passed; the CPU is idle meanwhile.
  void WaitMilliseconds(std::int32_t milliseconds);

  // LinkBusy: set while a link operation runs. TryBeginOperation sets it and
  // tells whether it was clear.
  bool LinkBusy() const { return busy_.load(); }
  bool TryBeginOperation() { return !busy_.exchange(true); }
  void EndOperation() { busy_.store(false); }

  // Exchanges started since the link was made (for progress reports).
  std::size_t ExchangeCount() const { return exchanges_; }

 private:
  enum class Search { Pending, Found, Failed };
  bool SendCommand(std::string_view command);
  // `until`, or sooner when a stop can be requested: a wait ends within
  // kStopCheckInterval of the request.
  LinkClock::time_point WakeBy(LinkClock::time_point until);
  // Reads reply pieces (blanks at both ends of each piece removed) into
  // `reply` until `search` finds what it needs, fails, or time runs out.
  // `search(reply, received)` looks for the end of the reply;
  // `stillNeeded(reply, received)` tells how many more characters must come
  // at least before it can be complete (`received` counts blanks too).
  template <typename SearchReply, typename StillNeeded>
  bool CollectReply(std::string& reply, SearchReply search, StillNeeded stillNeeded);

  SerialPort& port_;
  LinkClock& clock_;
  std::string selectedPort_;
  std::int16_t responseTimeout_ = kDefaultResponseTimeout;
  std::string responseBuffer_;
  std::atomic<bool> busy_{false};
  std::stop_token stop_;
  std::size_t exchanges_ = 0;
  // How many characters the last value reply had beyond its key and, when the
  // device echoed it, its command (echo line end, value field, prompt); the
  // next one is slept through up to that length. A shorter reply corrects it
  // at once.
  std::size_t valueReplyExtra_ = 0;
  // Whether the last value reply began with the echo of its command. Learned
  // from the replies, never assumed: a device that does not echo must not be
  // expected to send the command's length more.
  bool deviceEchoes_ = false;
};

// Holds LinkBusy for one link operation; `acquired()` is false when another
// operation already held it (and then it is left alone).
class LinkBusyGuard {
 public:
  explicit LinkBusyGuard(ConsoleLink& link) : link_(link), acquired_(link.TryBeginOperation()) {}
  ~LinkBusyGuard() {
    if (acquired_) link_.EndOperation();
  }
  LinkBusyGuard(const LinkBusyGuard&) = delete;
  LinkBusyGuard& operator=(const LinkBusyGuard&) = delete;
  bool acquired() const { return acquired_; }
  // Ends the hold early (before an operation hands over to another).
  void Release() {
    if (acquired_) link_.EndOperation();
    acquired_ = false;
  }

 private:
  ConsoleLink& link_;
  bool acquired_;
};

// Maps a value the console printed as a signed 32-bit number to 0..4294967295.
double ToUnsigned32(double value);

// How many more characters must arrive before `awaited` can stand complete at
// the end of `text`: its length less the longest start of it that `text`
// already ends with.
std::size_t CharactersStillNeeded(std::string_view text, std::string_view awaited);

}  // namespace ntb
