// The POSIX side of AppendFile: open(2) with O_APPEND and one write(2) per line.

#include "ntb/util/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ntb {
namespace {

// What sits at a path that is not a regular file, in words.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string Refusal(const std::filesystem::path& path, mode_t mode) {
  return path.string() + " is " + KindOf(mode) + ": the log must be a regular file";
}

}  // namespace

std::expected<AppendFile, std::string> AppendFile::Open(const std::filesystem::path& path) {
  // Looked at first, so that opening a FIFO or a device has no effect on it.
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return std::unexpected(Refusal(path, before.st_mode));
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return std::unexpected("cannot open " + path.string() + ": " + std::strerror(errno));
  // And again on what was opened: the path may have changed in between.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return std::unexpected(Refusal(path, opened.st_mode));
  }
  return AppendFile(path, fd);
}

AppendFile::AppendFile(AppendFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

AppendFile::~AppendFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::expected<void, std::string> AppendFile::Append(std::string_view line) {
  ssize_t n = -1;
  do {
    n = ::write(static_cast<int>(handle_), line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::unexpected("cannot write to " + path_.string() + ": " + std::strerror(errno));
  if (static_cast<std::size_t>(n) != line.size())
    return std::unexpected("cannot write to " + path_.string() + ": only " + std::to_string(n) + " of " +
                           std::to_string(line.size()) + " bytes were written");
  return {};
}

}  // namespace ntb
