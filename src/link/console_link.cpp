#include "ntb/link/console_link.h"

#include <algorithm>
#include <thread>

#include "ntb/util/text.h"

namespace ntb {

namespace {
using Clock = std::chrono::steady_clock;
constexpr char kCommandEnd = '\r';

class SteadyClock final : public LinkClock {
 public:
  time_point now() override { return Clock::now(); }
  void sleepUntil(time_point until) override { std::this_thread::sleep_until(until); }
};
}  // namespace

LinkClock& SteadyLinkClock() {
  static SteadyClock clock;
  return clock;
}

LinkClock::time_point ConsoleLink::WakeBy(LinkClock::time_point until) {
  if (!stop_.stop_possible()) return until;
  return std::min(until, clock_.now() + kStopCheckInterval);
}

bool ConsoleLink::SendCommand(std::string_view command) {
  if (StopRequested() || !port_.isOpen()) return false;
  // Late text of an earlier reply must not be taken for this one.
  if (port_.bytesWaiting() > 0) port_.readAll();
  std::string text(TrimBlanks(command));
  text += kCommandEnd;
  if (!port_.write(text)) return false;
  for (int check = 0; check < kTransmitChecks; ++check) {
    if (port_.bytesToSend() == 0) return true;
  }
  return false;
}

template <typename SearchReply, typename StillNeeded>
bool ConsoleLink::CollectReply(std::string& reply, SearchReply search, StillNeeded stillNeeded) {
  const auto start = clock_.now() + kReplyGracePeriod;
  const auto deadline = start + std::chrono::milliseconds(responseTimeout_);
  bool sleptThroughCharacters = false;
  std::size_t rawCount = 0;  // characters received, blanks included
  for (;;) {
    if (clock_.now() >= deadline || StopRequested()) return false;
    // A port that failed (and closed itself) will never answer.
    if (!port_.isOpen()) return false;
    // Everything waiting is taken before the search; the first occurrence of
    // what is searched is the same in the text so far as in the whole reply.
    if (port_.bytesWaiting() > 0) {
      const std::string piece = port_.readAll();
      rawCount += piece.size();
      reply += TrimBlanks(piece);
      sleptThroughCharacters = false;
    }
    switch (search(reply, rawCount)) {
      case Search::Found:
        return true;
      case Search::Failed:
        return false;
      case Search::Pending:
        break;
    }
    // The reply cannot end before the characters it still needs are there:
    // sleep through them but the last instead of waking for each one.
    const std::size_t needed = stillNeeded(reply, rawCount);
    if (!sleptThroughCharacters && needed > 1 && port_.characterTime().count() > 0) {
      clock_.sleepUntil(WakeBy(std::min<Clock::time_point>(
          deadline, clock_.now() + port_.characterTime() * static_cast<long>(needed - 1))));
      sleptThroughCharacters = true;
      continue;
    }
    port_.waitForData(std::chrono::duration_cast<std::chrono::microseconds>(WakeBy(deadline) - clock_.now()));
  }
}

bool ConsoleLink::SendAndExpect(std::string_view command, std::string_view expected) {
  ++exchanges_;
  if (!SendCommand(command)) return false;
  responseBuffer_.clear();
  const std::string_view wanted = TrimBlanks(expected);
  return CollectReply(
      responseBuffer_,
      [&](std::string& reply, std::size_t) {
        if (wanted.empty()) return Search::Pending;
        const std::string_view text = TrimBlanks(reply);
        const auto at = text.find(wanted);
        if (at == std::string_view::npos) return Search::Pending;
        reply = std::string(text.substr(0, at));
        return Search::Found;
      },
      [&](const std::string& reply, std::size_t) { return CharactersStillNeeded(reply, wanted); });
}

bool ConsoleLink::SendAndSettle(std::string_view command) {
  ++exchanges_;
  if (!SendCommand(command)) return false;
  responseBuffer_.clear();
  return CollectReply(
      responseBuffer_,
      [&](std::string& reply, std::size_t) {
        const std::string_view text = TrimBlanks(reply);
        std::size_t first = std::string_view::npos;
        for (const std::string_view prompt : kConsolePrompts) first = std::min(first, text.find(prompt));
        if (first == std::string_view::npos) return Search::Pending;
        reply = std::string(text.substr(0, first));
        return Search::Found;
      },
      [&](const std::string& reply, std::size_t) {
        // The shortest any prompt could still need: wake no later than that.
        std::size_t needed = std::string_view::npos;
        for (const std::string_view prompt : kConsolePrompts) needed = std::min(needed, CharactersStillNeeded(reply, prompt));
        return needed;
      });
}

std::optional<double> ConsoleLink::SendAndReadValue(std::string_view command, std::string_view key) {
  ++exchanges_;
  if (!SendCommand(command)) return std::nullopt;
  const std::string_view wantedKey = TrimBlanks(key);
  std::string reply;
  double value = 0;
  // Echo (when the device echoes), key, value field and prompt: how long the
  // reply ran beyond the echoed command and the key last time.
  const std::string_view sent = TrimBlanks(command);
  const std::size_t knownLength = (deviceEchoes_ ? sent.size() : 0) + wantedKey.size();
  const bool found = CollectReply(
      reply,
      [&](const std::string& text, std::size_t rawCount) {
        const auto prompt = text.find(kValuePrompt);
        if (prompt == std::string::npos) return Search::Pending;
        if (wantedKey.empty()) return Search::Failed;
        const auto keyAt = text.find(wantedKey);
        if (keyAt == std::string::npos) return Search::Failed;
        const auto from = keyAt + wantedKey.size();
        // A key that stands after the prompt has no value of its own.
        if (from > prompt) return Search::Failed;
        value = LeadingNumber(std::string_view(text).substr(from, prompt - from));
        const std::size_t afterPrompt = text.size() - (prompt + kValuePrompt.size());
        const std::size_t replyLength = rawCount - std::min(rawCount, afterPrompt);
        // The echo, when there is one, stands before the key.
        deviceEchoes_ = !sent.empty() && text.find(sent) < keyAt;
        const std::size_t known = (deviceEchoes_ ? sent.size() : 0) + wantedKey.size();
        valueReplyExtra_ = replyLength > known ? replyLength - known : 0;
        return Search::Found;
      },
      [&](const std::string& text, std::size_t rawCount) {
        // The key comes before the prompt in every reply that gives a value.
        std::size_t needed = CharactersStillNeeded(text, kValuePrompt);
        if (!wantedKey.empty() && text.find(wantedKey) == std::string::npos)
          needed = CharactersStillNeeded(text, wantedKey) + kValuePrompt.size();
        // The device answers every value read alike (its values stand in a
        // field of fixed width): expect the reply as long as last time.
        const std::size_t expected = valueReplyExtra_ == 0 ? 0 : knownLength + valueReplyExtra_;
        return std::max(needed, expected > rawCount ? expected - rawCount : 0);
      });
  if (!found) return std::nullopt;
  return value;
}

void ConsoleLink::WaitMilliseconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  const auto end = clock_.now() + std::chrono::milliseconds(milliseconds);
  while (clock_.now() < end && !StopRequested()) clock_.sleepUntil(WakeBy(end));
}

double ToUnsigned32(double value) { return value >= 0 ? value : value + 4294967296.0; }

std::size_t CharactersStillNeeded(std::string_view text, std::string_view awaited) {
  for (std::size_t overlap = std::min(awaited.size() - (awaited.empty() ? 0 : 1), text.size()); overlap > 0; --overlap) {
    if (text.ends_with(awaited.substr(0, overlap))) return awaited.size() - overlap;
  }
  return awaited.size();
}

}  // namespace ntb
