// ntbctl: the command-line front end of the configurator, for scripts and
// production lines.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "ntb/util/win32_system.h"
#endif

#include "ntbctl.h"

namespace {
int Main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes out as they are, as on Linux: an EDS file written to standard
  // output keeps its CRLF line ends rather than getting CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  return ntb::cli::RunNtbctl(argc, argv);
}
}  // namespace

#ifdef _WIN32
// The arguments as typed, in UTF-16 (linked with -municode): the char argv
// holds them in the ANSI code page, which turns every character it lacks
// into "?" where the manifest's UTF-8 code page is not honoured (before
// Windows 10 1903). The rest of ntbctl reads UTF-8 on every system.
int wmain(int argc, wchar_t** wideArgv) {
  std::vector<std::string> arguments = ntb::Utf8Arguments(argc, wideArgv);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return Main(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
