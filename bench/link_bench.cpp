// link_bench: how close connect and download come to the speed of the serial
// line. It starts `ntbsim --pace --dot-unknown` (characters at 115200 baud; a
// "." at the main prompt answered as an unknown command, as some consoles do)
// on a pseudo-terminal, runs each operation over the production serial port
// and prints, per operation: the wall time; the lower bound, i.e. every byte
// both ways at 86.8 us plus the time-outs the tool waited out; their ratio;
// the CPU time the tool used (getrusage); and the ratio to a minimal client
// that sends the very same commands over the same port, each the moment the
// console shows a prompt after the previous one (goal: at most 1.10).
//
// Usage: link_bench [--runs N] [--device DESCRIPTION.json] [--dot-enters-eeprom] [--no-echo]

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ntb/link/connect.h"
#include "ntb/link/console_link.h"
#include "ntb/link/download.h"
#include "ntb/link/qt_serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
constexpr double kCharacterSeconds = 10.0 / 115200.0;  // start bit, 8 data bits, stop bit

// Counts the bytes both ways and the time spent in waits that ended without
// data (time-outs the protocol makes the tool sit out).
class CountingPort final : public ntb::SerialPort {
 public:
  explicit CountingPort(ntb::SerialPort& inner) : inner_(inner) {}
  void setPortName(std::string name) override { inner_.setPortName(std::move(name)); }
  std::string portName() const override { return inner_.portName(); }
  ntb::PortOpenResult open() override { return inner_.open(); }
  bool isOpen() const override { return inner_.isOpen(); }
  void close() override { inner_.close(); }
  std::size_t bytesWaiting() override { return inner_.bytesWaiting(); }
  void clearReceiveBuffer() override { inner_.clearReceiveBuffer(); }
  std::size_t bytesToSend() override { return inner_.bytesToSend(); }
  std::string readAll() override {
    std::string bytes = inner_.readAll();
    received += bytes.size();
    ++reads;
    return bytes;
  }
  bool write(std::string_view bytes) override {
    sent += bytes.size();
    commands.emplace_back(bytes);
    return inner_.write(bytes);
  }
  std::chrono::nanoseconds characterTime() const override { return inner_.characterTime(); }
  bool waitForData(std::chrono::microseconds timeout) override {
    const auto start = Clock::now();
    const bool arrived = inner_.waitForData(timeout);
    if (!arrived) idleWaits += Clock::now() - start;
    return arrived;
  }

  std::size_t sent = 0;
  std::size_t received = 0;
  std::size_t reads = 0;
  Clock::duration idleWaits{};
  std::vector<std::string> commands;  // as written, carriage return included

 private:
  ntb::SerialPort& inner_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
  double wall = 0;
  double lowerBound = 0;
  double cpu = 0;
  std::size_t bytes = 0;
  // The simulator paces only what it sends: the time of the received bytes
  // alone is the bound a paced line really sets.
  double receivedBound = 0;
  std::size_t wakeUps = 0;
};

template <typename Operation>
Figures Measure(CountingPort& port, Operation operation) {
  port.sent = port.received = port.reads = 0;
  port.idleWaits = {};
  port.commands.clear();
  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  if (!operation()) {
    std::fprintf(stderr, "link_bench: operation failed\n");
    std::exit(EXIT_FAILURE);
  }
  Figures f;
  f.wall = Seconds(Clock::now() - start).count();
  f.cpu = CpuSeconds() - cpuBefore;
  f.bytes = port.sent + port.received;
  f.lowerBound = static_cast<double>(f.bytes) * kCharacterSeconds + Seconds(port.idleWaits).count();
  f.receivedBound = static_cast<double>(port.received) * kCharacterSeconds + Seconds(port.idleWaits).count();
  f.wakeUps = port.reads;
  return f;
}

// The prompts that end every reply of the console.
constexpr std::array<std::string_view, 4> kPrompts = {"t4KCAN>", "[EEPROM:]", "[COM0:]", "-->"};

bool ShowsPrompt(std::string_view text) {
  return std::ranges::any_of(kPrompts, [text](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

// The minimal client: opens the port, sends each command the moment the reply
// to the one before shows a prompt, closes the port. Nothing else: no
// parsing, no checks, no time-outs. Its wall time in seconds.
double RunMinimalClient(ntb::SerialPort& port, const std::string& portName, const std::vector<std::string>& commands) {
  const auto start = Clock::now();
  port.setPortName(portName);
  if (port.open() != ntb::PortOpenResult::Opened) {
    std::fprintf(stderr, "link_bench: the minimal client cannot open %s\n", portName.c_str());
    std::exit(EXIT_FAILURE);
  }
  for (const std::string& command : commands) {
    port.write(command);
    std::string reply;
    while (!ShowsPrompt(reply)) {
      if (!port.waitForData(std::chrono::seconds(2))) {
        std::fprintf(stderr, "link_bench: no prompt after %s\n", command.c_str());
        std::exit(EXIT_FAILURE);
      }
      reply += port.readAll();
    }
  }
  port.close();
  return Seconds(Clock::now() - start).count();
}

struct Simulator {
  pid_t pid = -1;
  std::string pty;
};

Simulator StartSimulator(const std::filesystem::path& eeprom, const std::string& device, bool dotUnknown,
                         bool noEcho) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(EXIT_FAILURE);
  Simulator sim;
  sim.pid = fork();
  if (sim.pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    std::vector<std::string> args = {NTBSIM_PATH, "--pace", "--eeprom", eeprom.string()};
    if (dotUnknown) args.emplace_back("--dot-unknown");
    if (noEcho) args.emplace_back("--no-echo");
    if (!device.empty()) args.insert(args.end(), {"--device", device});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') sim.pty += c;
  close(pipeFds[0]);
  return sim;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Print(const char* name, const std::vector<Figures>& runs, const std::vector<double>& minimal) {
  // The median run, by wall time.
  std::vector<Figures> sorted = runs;
  std::sort(sorted.begin(), sorted.end(), [](const Figures& a, const Figures& b) { return a.wall < b.wall; });
  const Figures& f = sorted[sorted.size() / 2];
  if (!minimal.empty()) {
    const double client = Median(minimal);
    std::printf("%-9s wall %7.1f ms  minimal client %7.1f ms  ratio %5.3f (goal <= 1.10)\n", name, f.wall * 1e3,
                client * 1e3, f.wall / client);
  }
  std::printf("%-9s %5zu bytes  wall %7.1f ms  lower bound %7.1f ms  ratio %5.3f  cpu %5.1f ms (%4.1f %% of wall)\n",
              name, f.bytes, f.wall * 1e3, f.lowerBound * 1e3, f.wall / f.lowerBound, f.cpu * 1e3,
              100.0 * f.cpu / f.wall);
  std::printf("%-9s received bytes only: bound %7.1f ms  ratio %5.3f;  %zu reads\n", "", f.receivedBound * 1e3,
              f.wall / f.receivedBound, f.wakeUps);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string device;
  bool dotUnknown = true;
  bool noEcho = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--dot-enters-eeprom") dotUnknown = false;
    if (option == "--no-echo") noEcho = true;
    if (i + 1 >= argc) break;
    if (option == "--runs") runs = std::max(1, std::atoi(argv[++i]));
    else if (option == "--device") device = argv[++i];
  }
  const auto eeprom = std::filesystem::temp_directory_path() / ("link_bench_" + std::to_string(getpid()) + ".eep");
  const Simulator sim = StartSimulator(eeprom, device, dotUnknown, noEcho);
  if (sim.pty.empty()) {
    std::fprintf(stderr, "link_bench: ntbsim did not start (%s)\n", NTBSIM_PATH);
    return EXIT_FAILURE;
  }

  std::vector<Figures> connects;
  std::vector<Figures> downloads;
  std::vector<Figures> unverified;
  std::vector<double> minimalConnects;
  std::vector<double> minimalDownloads;
  ntb::RunOnLinkThread([&] {
    ntb::QtSerialPort serial;
    CountingPort port(serial);
    ntb::ConsoleLink link(port);
    link.SelectPort(sim.pty);
    ntb::DeviceModel model;
    ntb::DeviceImage image;
    for (int run = 0; run < runs; ++run) {
      connects.push_back(Measure(port, [&] { return ConnectDevice(link, model, image).has_value(); }));
      // The same commands from the minimal client, on the device as the connect left it.
      minimalConnects.push_back(RunMinimalClient(serial, sim.pty, port.commands));
      // With verify (the default): the written blocks are read back too.
      downloads.push_back(Measure(port, [&] {
        return DownloadConfiguration(link, model, image, ntb::CurrentLocalStamp()).has_value();
      }));
      minimalDownloads.push_back(RunMinimalClient(serial, sim.pty, port.commands));
      ntb::DownloadOptions writesOnly;
      writesOnly.verify = false;
      unverified.push_back(Measure(port, [&] {
        return DownloadConfiguration(link, model, image, ntb::CurrentLocalStamp(), {}, writesOnly).has_value();
      }));
    }
  });

  kill(sim.pid, SIGTERM);
  waitpid(sim.pid, nullptr, 0);
  std::filesystem::remove(eeprom);

  std::printf("ntbsim --pace%s%s on %s, %d runs, median shown (goal: ratio <= 1.10, cpu <= 5 %% of wall)\n",
              dotUnknown ? " --dot-unknown" : "", noEcho ? " --no-echo" : "", sim.pty.c_str(), runs);
  Print("connect", connects, minimalConnects);
  Print("download", downloads, minimalDownloads);
  Print("no-verify", unverified, {});
  return EXIT_SUCCESS;
}
