// ntbconfig: the NTB-3x60 Configurator desktop app.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <string_view>

#include "application.h"
#include "ntb/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: ntbconfig [--port PATH]\n"
    "NTB-3x60 Configurator: configures NTB-3x60 CANopen I/O devices.\n\n"
    "Options:\n"
    "  --port PATH   serial port to add to the list and preselect (any path, a pseudo-terminal too)\n"
    "  -h, --help    show this help\n"
    "  --version     show the version\n\n"
    "Example:\n"
    "  ntbconfig --port /dev/ttyUSB0\n";

}  // namespace

int main(int argc, char* argv[]) {
  // Help and version need no display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("ntbconfig %.*s\n", static_cast<int>(ntb::kVersion.size()), ntb::kVersion.data());
      return 0;
    }
  }

  QApplication qt(argc, argv);
  QApplication::setApplicationName("ntbconfig");
  QApplication::setApplicationDisplayName("NTB-3x60 Configurator");
  QApplication::setApplicationVersion(
      QString::fromUtf8(ntb::kVersion.data(), static_cast<qsizetype>(ntb::kVersion.size())));

  QCommandLineParser parser;
  const QCommandLineOption port("port", "Serial port to preselect.", "PATH");
  parser.addOption(port);
  if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
    const QString problem = parser.errorText().isEmpty()
                                ? QStringLiteral("unexpected argument: ") + parser.positionalArguments().join(' ')
                                : parser.errorText();
    std::fprintf(stderr, "ntbconfig: %s\n\n%s", qPrintable(problem), kUsage);
    return 2;
  }

  ntb::app::Application application(parser.value(port));
  application.Start();
  return QApplication::exec();
}
