#include "system.h"

namespace ntb::app {

// A program's standard output and error are its terminal's already.
void UseParentConsole() {}

// Qt's own separator here is " — " already.
void UseOneTitleSeparator(QApplication&) {}

}  // namespace ntb::app
