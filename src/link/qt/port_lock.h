#pragma once
// One device, one user: the port is known by the device file it ends at, not
// by the name it was given, and held with a lock on the opened device itself.
// port_lock_posix.cpp implements it for POSIX systems (realpath, flock); a
// Win32 variant (where the system opens a COM port for one program only)
// sits beside it with the same interface.

#include <string>

namespace ntb::detail {

// The device file behind a port name: symbolic links (/dev/serial/by-id/...,
// a link of any length) resolved, "ttyUSB0" taken as /dev/ttyUSB0. The name as
// it is when it cannot be resolved; opening it then reports why.
std::string ResolvePortPath(const std::string& name);

// Takes the exclusive lock on the opened port's device (a descriptor of it),
// without waiting: false when another opener holds it, whatever name it used.
// The lock goes with the descriptor when it is closed.
bool LockOpenedPort(int fd);

}  // namespace ntb::detail
