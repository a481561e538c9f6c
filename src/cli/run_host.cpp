/*
 * Provides the system's RunHost and turns a time point into ISO 8601 text. The name of the machine
 * comes from COMPUTERNAME on Windows and from gethostname elsewhere, and the time comes from the
 * system clock. SystemRunHost returns one function-local static instance, so every caller shares
 * the same object.
 */
#include "run_host.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <ctime>

namespace ntb::cli {
namespace {

class SystemHost final : public RunHost {
 public:
  std::string Name() const override {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr ? name : "";
#else
    // The buffer starts zeroed and gethostname is given one byte less than its size, so a name
    // that fills the buffer still ends in a null character.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
#endif
  }
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const RunHost& SystemRunHost() {
  // Built on the first call; C++ makes this initialization thread-safe.
  static const SystemHost host;
  return host;
}

std::string IsoUtc(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
#ifdef _WIN32
  ::gmtime_s(&utc, &seconds);
#else
  ::gmtime_r(&seconds, &utc);
#endif
  char text[32];
  // The result is 20 characters plus the null, which fits in 32.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}


std::string IsoLocal(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
#ifdef _WIN32
  ::localtime_s(&local, &seconds);
  std::tm copy = local;
  // _mkgmtime reads the local fields as if they were UTC, so the difference is the offset east of
  // UTC: local 12:50 for 11:50Z gives +3600. It works on a copy because _mkgmtime may normalize
  // its argument.
  const long offset = static_cast<long>(::_mkgmtime(&copy) - seconds);
#else
  ::localtime_r(&seconds, &local);
  const long offset = local.tm_gmtoff;
#endif
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // The sign and the magnitude are handled apart: an offset of -19800 gives 330 minutes, which
  // prints as "-05:30".
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(text) + zone;
}

}  // namespace ntb::cli
