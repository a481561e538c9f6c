// file_bench: how long the off-line file work takes for the largest
// configuration, four 16-channel analog input modules (4012H16): loading its
// configuration file (read, parse, check, build the model) and writing its EDS
// file (PDO set, EDS text, safe replace on disk). Prints the median, the
// fastest and the slowest run of each, in milliseconds.
//
// Usage: file_bench [--runs N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ntb/canopen/eds_file.h"
#include "ntb/canopen/eds_writer.h"
#include "ntb/canopen/pdo_definitions.h"
#include "ntb/config/configuration.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLargest = R"({ "slotCount": 4, "nodeId": 127, "baudRate": 1000,
  "modules": ["4012H16", "4012H16", "4012H16", "4012H16"],
  "channelSettings": { "0": [1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4], "3": [4, 4, 4, 4, 3, 3, 3, 3] },
  "description": "Largest configuration", "createdBy": "file_bench", "errorControl": "heartbeat",
  "timeStamp": true })";

template <typename Job>
void Measure(const char* name, int runs, Job job) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (!job()) {
      std::fprintf(stderr, "%s failed\n", name);
      std::exit(1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::ranges::sort(ms);
  std::printf("%-34s median %8.3f ms   fastest %8.3f ms   slowest %8.3f ms   (%d runs)\n", name, ms[ms.size() / 2],
              ms.front(), ms.back(), runs);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[++i]));

  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ntb-file-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path configPath = dir / "largest.json";
  std::ofstream(configPath) << kLargest;

  const auto config = ntb::LoadConfigurationFile(configPath);
  if (!config) {
    std::fprintf(stderr, "%s\n", config.error().c_str());
    return 1;
  }
  const auto model = ntb::BuildOfflineModel(*config);

  Measure("load configuration file", runs, [&] {
    const auto loaded = ntb::LoadConfigurationFile(configPath);
    return loaded && ntb::BuildOfflineModel(*loaded).has_value();
  });
  ntb::EdsWriterInputs inputs;
  inputs.texts = {config->description, config->createdBy};
  inputs.heartbeat = true;
  inputs.timeStamp = true;
  inputs.now = ntb::CurrentLocalDateTime();
  std::size_t edsBytes = 0;
  Measure("write EDS file (4 x 4012H16)", runs, [&] {
    const std::string text = ntb::EdsWriter(*model, ntb::RebuildPdoTables(*model), inputs);
    edsBytes = text.size();
    return ntb::WriteEdsFile(dir, text, model->nodeId).has_value();
  });
  std::printf("EDS file: %zu bytes\n", edsBytes);
  fs::remove_all(dir);
  return 0;
}
