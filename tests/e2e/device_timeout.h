#pragma once
// The reply time-out the tests give a simulated device (ntbsim, or the
// in-process simulator behind the real window code) unless the time-out
// itself is the point of the test.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ntb::test {

// Seconds, which a simulator on a loaded machine cannot miss; the 300 ms
// default of ntbctl and of the app it can. Only tests of time-outs use short
// ones, on a simulator told to be silent or late.
inline constexpr int kDeviceTimeoutMs = 5000;
inline const std::string kDeviceTimeout = std::to_string(kDeviceTimeoutMs);

// The arguments of an ntbctl run with `--timeout kDeviceTimeout` added when
// they are a command that talks to a device (probe, download, check, pull,
// reset) and name no time-out of their own: a test of a time-out names its
// short one, every other test gets seconds.
inline std::vector<std::string> WithDeviceTimeout(std::vector<std::string> arguments) {
  const auto command =
      std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) { return !a.starts_with('-'); });
  if (command == arguments.end()) return arguments;
  constexpr std::array<std::string_view, 5> kLinkCommands = {"probe", "download", "check", "pull", "reset"};
  if (std::find(kLinkCommands.begin(), kLinkCommands.end(), *command) == kLinkCommands.end()) return arguments;
  for (const std::string& a : arguments)
    if (a == "--timeout" || a.starts_with("--timeout=") || a == "--help" || a == "-h") return arguments;
  arguments.insert(arguments.end(), {"--timeout", kDeviceTimeout});
  return arguments;
}

}  // namespace ntb::test
