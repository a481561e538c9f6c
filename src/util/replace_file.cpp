#include "ntb/util/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace ntb {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// Closes the descriptor and removes the temporary file unless it was kept.
class TemporaryFile {
 public:
  TemporaryFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  // Closes the file; false (with errno) when the close reports a write error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  int fd_;
  fs::path path_;
  bool kept_ = false;
};

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable; a failure here leaves a complete file, so it is not reported.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> ReplaceFile(const fs::path& target, std::string_view text) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  auto fail = [](const std::string& reason) { return std::unexpected(reason); };

  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return fail("the folder " + folder.string() + " does not exist");
  if (!fs::is_directory(status)) return fail(folder.string() + " is not a folder");
  if (fs::is_directory(fs::status(target, ec))) return fail("a folder of that name is in the way");

  // The temporary file lives beside the target so that the rename stays in one file system.
  std::random_device random;
  int fd = -1;
  fs::path temporary;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      const int error = errno;
      return fail("cannot create a file in " + folder.string() + ": " + Reason(error));
    }
  }
  if (fd < 0) return fail("cannot create a temporary file in " + folder.string());

  TemporaryFile file(fd, temporary);
  if (!WriteAll(file.fd(), text)) return fail(Reason(errno));
  if (::fsync(file.fd()) != 0) return fail(Reason(errno));
  if (!file.Close()) return fail(Reason(errno));
  if (::rename(file.path().c_str(), target.c_str()) != 0) {
    const int error = errno;
    return fail("cannot replace the file: " + Reason(error));
  }
  file.Keep();
  SyncFolder(folder);
  return {};
}

}  // namespace ntb
