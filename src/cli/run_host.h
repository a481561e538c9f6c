#pragma once
// Where and when a run happens, as its log records it: the name of the
// machine and the time now. ntbctl asks the system (SystemRunHost); a test
// gives fixed ones. The only place that asks the system for either.

#include <chrono>
#include <string>

namespace ntb::cli {

class RunHost {
 public:
  virtual ~RunHost() = default;
  // The name of this computer ("" when the system does not tell).
  virtual std::string Name() const = 0;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

// This computer and its clock.
const RunHost& SystemRunHost();

// A time as ISO 8601 in UTC, to the second: "2026-12-13T11:50:09Z".
std::string IsoUtc(std::chrono::system_clock::time_point time);
// A time as ISO 8601 in local time with its offset: "2026-12-13T12:50:09+01:00".
std::string IsoLocal(std::chrono::system_clock::time_point time);

}  // namespace ntb::cli
