#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "port_lock.h"

#include "ntb/link/qt_serial_port.h"

namespace ntb::detail {

std::string ResolvePortPath(const std::string& name) {
  const std::string path = PortDevicePath(name);
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return name;
  return resolved;
}

bool LockOpenedPort(int fd) {
  // flock locks the open file of the device node: two names of one device
  // (a link, /dev/serial/by-id/...) meet here, and root is held too, which
  // TIOCEXCL does not hold.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A file system without flock (EINVAL, ENOLCK) gives no lock, and no reason to refuse.
    return errno != EWOULDBLOCK;
  }
  return true;
}

}  // namespace ntb::detail
