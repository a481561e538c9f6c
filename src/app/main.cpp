// ntbconfig: the NTB-3x60 Configurator desktop app.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "application.h"

int main(int argc, char* argv[]) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("ntbconfig");
  QApplication::setApplicationDisplayName("NTB-3x60 Configurator");

  QCommandLineParser parser;
  parser.setApplicationDescription("NTB-3x60 Configurator: configures NTB-3x60 CANopen I/O devices.");
  parser.addHelpOption();
  const QCommandLineOption port("port", "Serial port to preselect (also a pseudo-terminal).", "PATH");
  parser.addOption(port);
  if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
    const QString problem =
        parser.errorText().isEmpty() ? QStringLiteral("unexpected argument: ") + parser.positionalArguments().join(' ')
                                     : parser.errorText();
    std::fprintf(stderr, "ntbconfig: %s\nUsage: ntbconfig [--port PATH]\n", qPrintable(problem));
    return 2;
  }
  if (parser.isSet("help")) parser.showHelp(0);

  ntb::app::Application application(parser.value(port));
  application.Start();
  return QApplication::exec();
}
