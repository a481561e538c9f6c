#pragma once
// Private helpers of the link operations: the bracket that opens the chosen
// port and closes it on every ending, and the progress count.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "ntb/link/console_link.h"
#include "ntb/link/link_outcome.h"

namespace ntb::detail {

// Opens the port chosen on the link for one operation; the destructor closes
// it whatever way the operation ends.
class PortSession {
 public:
  explicit PortSession(ConsoleLink& link) : link_(link) {}
  ~PortSession() { link_.port().close(); }
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  std::expected<void, LinkFailure> Open();

 private:
  ConsoleLink& link_;
};

// Reports progress as the share of an operation's usual number of exchanges.
class ProgressTracker {
 public:
  ProgressTracker(const ConsoleLink& link, const LinkProgress& progress, std::size_t expectedExchanges)
      : link_(link), progress_(progress), first_(link.ExchangeCount()), expected_(expectedExchanges) {}
  void Report(std::string_view phase) const;
  void Done(std::string_view phase) const;

 private:
  const ConsoleLink& link_;
  const LinkProgress& progress_;
  std::size_t first_;
  std::size_t expected_;
};

// "Verify failed: block 3, word 12 holds 0x00000004, written 0x00000005": a
// word read back that is not what was stored.
std::unexpected<LinkFailure> VerifyFailure(int block, int address, std::uint32_t holds, std::uint32_t written);

}  // namespace ntb::detail
