// ntbconfig: the NTB-3x60 Configurator desktop app.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <string>
#include <string_view>

#include "application.h"
#include "ntb/ui/texts/translations.h"
#include "ntb/version.h"
#include "system.h"

namespace {

// Builds the help text from the platform's argument name, option help and example in system.h, so
// it reads "PORT" and "COM3" on Windows and "PATH" and "/dev/ttyUSB0" elsewhere.
std::string Usage() {
  using namespace ntb::app;
  const std::string argument(kPortArgument);
  return "Usage: ntbconfig [--port " + argument + "] [FILE.json]\n"
         "NTB-3x60 Configurator: configures NTB-3x60 CANopen I/O devices.\n\n"
         "Arguments:\n"
         "  FILE.json     configuration file to open, as File -> Open Configuration does\n\n"
         "Options:\n"
         "  --port " + argument + "   " + std::string(kPortOptionHelp) + "\n"
         "  -h, --help    show this help\n"
         "  --version     show the version\n\n"
         "Examples:\n"
         "  ntbconfig --port " + std::string(kPortExample) + "\n"
         "  ntbconfig line2.json\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help and version need no display; they print on the console the app was started from.
  for (int i = 1; i < argc; ++i) {
    // Scans every argument before Qt parses anything, so "--help" or "--version" anywhere on the
    // line wins, even beside arguments that are otherwise invalid.
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      ntb::app::UseParentConsole();
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
    if (argument == "--version") {
      ntb::app::UseParentConsole();
      std::printf("ntbconfig %.*s\n", static_cast<int>(ntb::kVersion.size()), ntb::kVersion.data());
      return 0;
    }
  }

  // Created only after help and version are handled, so those two never need a display.
  QApplication qt(argc, argv);
  // The windows speak the system's language when the app has its catalogue, English otherwise.
  const ntb::ui::Translations translations(QLocale::system());
  QApplication::setApplicationName("ntbconfig");
  QApplication::setApplicationDisplayName("NTB-3x60 Configurator");
  // Installed before any window exists, so every window title passes through the filter from its
  // first change. On other systems this does nothing.
  ntb::app::UseOneTitleSeparator(qt);
  QApplication::setApplicationVersion(
      QString::fromUtf8(ntb::kVersion.data(), static_cast<qsizetype>(ntb::kVersion.size())));

  QCommandLineParser parser;
  // The third argument makes --port take a value, named PORT or PATH in Qt's own messages.
  const QCommandLineOption port("port", "Serial port to preselect.", QString::fromLatin1(ntb::app::kPortArgument.data(), static_cast<qsizetype>(ntb::app::kPortArgument.size())));
  parser.addOption(port);
  // An unknown option or a missing --port value makes parse fail and sets errorText. Two or more
  // files leave errorText empty, so the message is built from the files instead. For example,
  // "a.json b.json" gives "one configuration file at most, not a.json b.json".
  if (!parser.parse(QApplication::arguments()) || parser.positionalArguments().size() > 1) {
    const QString problem = parser.errorText().isEmpty()
                                ? QStringLiteral("one configuration file at most, not ") +
                                      parser.positionalArguments().join(' ')
                                : parser.errorText();
    ntb::app::UseParentConsole();
    std::fprintf(stderr, "ntbconfig: %s\n\n%s", qPrintable(problem), Usage().c_str());
    // Exit code 2 for a bad command line, unlike 0 for help and version.
    return 2;
  }

  const QStringList files = parser.positionalArguments();
  // parser.value returns an empty string when --port is absent, which Application takes to mean no
  // port.
  ntb::app::Application application(parser.value(port), files.isEmpty() ? QString() : files.front());
  application.Start();
  // The splash window's one-second timer, started above, fires inside this loop.
  return QApplication::exec();
}
