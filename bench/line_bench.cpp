// line_bench: ntbctl on a production line of 1, 2, 4 and 8 stations. For each
// size it starts that many `ntbsim --pace --dot-unknown` (characters at
// 115200 baud), runs one `ntbctl download --port ... --port ... --log L
// --report R.csv` against all of them and prints: the batch's wall time and its ratio to one station's
// (goal: at most 1.3), the tool's CPU time per station and as a share of one
// core (getrusage of the child; goal: under 5 %), and its peak memory with
// the growth per station over one station (goal: under 2 MB). Then
// `download --loop` on one port with five devices put in one after another:
// the time per device from putting it in until its log line, against one
// `download` of one device, and the whole cycle per device.
//
// Usage: line_bench [--runs N] [--config CONFIG.json]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Simulator {
  pid_t pid = -1;
  std::string pty;
};

Simulator StartSimulator(const std::filesystem::path& eeprom, const std::string& link = {}) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(EXIT_FAILURE);
  Simulator sim;
  sim.pid = ::fork();
  if (sim.pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    std::vector<std::string> args = {NTBSIM_PATH, "--pace", "--dot-unknown", "--eeprom", eeprom.string()};
    if (!link.empty()) args.insert(args.end(), {"--link", link});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char c = 0;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') sim.pty += c;
  ::close(pipeFds[0]);
  return sim;
}

void Stop(const Simulator& sim) {
  ::kill(sim.pid, SIGTERM);
  ::waitpid(sim.pid, nullptr, 0);
}

// Starts the program of `args` with its output on /dev/null.
pid_t StartQuiet(std::vector<std::string> args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

struct Run {
  double wall = 0;   // s
  double cpu = 0;    // s, user + system of ntbctl
  long maxRssKb = 0;
  int exitCode = -1;
};

// One ntbctl download against the given simulators.
Run Download(const std::vector<Simulator>& sims, const std::string& config, const std::filesystem::path& outDir) {
  // As a line runs it: with the run log and the report of the shift.
  std::vector<std::string> args = {NTBCTL_PATH, "download", "--config", config, "--out-dir", outDir.string(), "--json",
                                   "--log", (outDir.parent_path() / "line.jsonl").string(), "--report",
                                   (outDir.parent_path() / "line.csv").string()};
  for (const Simulator& sim : sims) args.insert(args.end(), {"--port", sim.pty});
  const auto start = Clock::now();
  const pid_t pid = StartQuiet(args);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run run;
  run.wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.maxRssKb = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::size_t LinesIn(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return 0;
  std::size_t lines = 0;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) lines += c == '\n' ? 1 : 0;
  std::fclose(in);
  return lines;
}

// download --loop over `devices` devices put one after another on one port:
// per device the time from putting it in until its log line, and the whole
// cycle (the loop noticing the removal and the next device included).
struct LoopRun {
  std::vector<double> answered;  // s, put in to logged
  double wall = 0;               // s, first device put in to last logged
  int exitCode = -1;
};

LoopRun Loop(int devices, const std::string& config, const std::filesystem::path& folder) {
  const std::string port = (folder / "fixture").string();
  const auto log = folder / "loop.jsonl";
  std::filesystem::remove(log);
  std::vector<std::string> args = {NTBCTL_PATH, "download", "--loop", "--count", std::to_string(devices), "--port",
                                   port, "--config", config, "--out-dir", (folder / "eds").string(), "--log",
                                   log.string(), "--timeout", "2000"};
  const pid_t pid = StartQuiet(args);
  LoopRun run;
  const auto first = Clock::now();
  for (int i = 0; i < devices; ++i) {
    const Simulator sim = StartSimulator(folder / ("loop" + std::to_string(i) + ".eep"), port);
    const auto putIn = Clock::now();
    while (LinesIn(log) < static_cast<std::size_t>(i + 1)) ::usleep(5000);
    run.answered.push_back(std::chrono::duration<double>(Clock::now() - putIn).count());
    Stop(sim);  // taken out
    // The next device comes a moment later, as at a fixture: the loop looks
    // twice a second and must see the port empty before it waits for the next.
    ::usleep(1500 * 1000);
  }
  run.wall = std::chrono::duration<double>(Clock::now() - first).count();
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string config = NTB_BENCH_CONFIG;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--config" && i + 1 < argc) config = argv[++i];
    else {
      std::fprintf(stderr, "usage: line_bench [--runs N] [--config CONFIG.json]\n");
      return 2;
    }
  }
  const auto folder = std::filesystem::temp_directory_path() / ("ntb_line_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::printf("ntbctl download on N paced ntbsim stations (--pace --dot-unknown), %d runs each, median shown\n", runs);
  std::printf("goals: wall <= 1.3 x one station, cpu < 5 %% of a core per station, memory growth < 2 MB per station\n");
  std::printf("%8s %10s %8s %14s %16s %12s %18s\n", "stations", "wall ms", "ratio", "cpu ms/station",
              "cpu % core/stn", "max RSS MB", "RSS growth MB/stn");
  double oneWall = 0;
  long oneRss = 0;
  int status = 0;
  for (const int stations : {1, 2, 4, 8}) {
    std::vector<Simulator> sims;
    for (int i = 0; i < stations; ++i)
      sims.push_back(StartSimulator(folder / ("station" + std::to_string(stations) + "_" + std::to_string(i) + ".eep")));
    std::vector<double> walls;
    std::vector<double> cpus;
    std::vector<long> rss;
    for (int r = 0; r < runs; ++r) {
      const Run run = Download(sims, config, folder / "eds");
      if (run.exitCode != 0) {
        std::fprintf(stderr, "line_bench: ntbctl exited with %d on %d stations\n", run.exitCode, stations);
        status = 1;
      }
      walls.push_back(run.wall);
      cpus.push_back(run.cpu);
      rss.push_back(run.maxRssKb);
    }
    for (const Simulator& sim : sims) Stop(sim);
    const double wall = Median(walls);
    const double cpu = Median(cpus);
    const long maxRss = Median(rss);
    if (stations == 1) {
      oneWall = wall;
      oneRss = maxRss;
    }
    const double growth = stations == 1 ? 0.0 : static_cast<double>(maxRss - oneRss) / 1024.0 / (stations - 1);
    std::printf("%8d %10.1f %8.3f %14.1f %16.2f %12.1f %18.2f\n", stations, wall * 1e3, wall / oneWall,
                cpu * 1e3 / stations, 100.0 * cpu / wall / stations, static_cast<double>(maxRss) / 1024.0, growth);
  }

  // The fixture: one port, device after device.
  constexpr int kLoopDevices = 5;
  std::printf("\nntbctl download --loop on one port, %d paced ntbsim devices put in one after another, %d runs\n",
              kLoopDevices, runs);
  std::vector<double> answered;
  std::vector<double> cycles;
  for (int r = 0; r < runs; ++r) {
    const LoopRun run = Loop(kLoopDevices, config, folder);
    if (run.exitCode != 0) {
      std::fprintf(stderr, "line_bench: the loop exited with %d\n", run.exitCode);
      status = 1;
    }
    answered.insert(answered.end(), run.answered.begin(), run.answered.end());
    cycles.push_back(run.wall / kLoopDevices);
  }
  const double perDevice = Median(answered);
  std::printf("%-44s %10.1f ms\n", "one download of one device (above)", oneWall * 1e3);
  std::printf("%-44s %10.1f ms  (%.3f x one download)\n", "loop: device put in to its log line, median", perDevice * 1e3,
              perDevice / oneWall);
  std::printf("%-44s %10.1f ms  (1.5 s of it between two devices)\n", "loop: whole cycle per device, median",
              Median(cycles) * 1e3);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
