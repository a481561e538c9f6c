#include "system.h"

namespace ntb::app {

// A program's standard output and error are its terminal's already.
void UseParentConsole() {}

}  // namespace ntb::app
