// The POSIX implementation of ReplaceFile: lstat/stat to learn what sits at
// the path, rename(2) for the atomic replace, open(2) for a write-through.

#include "ntb/util/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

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

// Closes a descriptor at the end of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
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

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/PID/fd/N stand for a
// descriptor the program already holds: written through, whatever it is.
bool IsDescriptorLink(const fs::path& path) {
  const std::string text = path.lexically_normal().string();
  if (text == "/dev/stdout" || text == "/dev/stderr" || text.starts_with("/dev/fd/")) return true;
  if (!text.starts_with("/proc/")) return false;
  const std::size_t fdPart = text.find("/fd/", 6);
  if (fdPart == std::string::npos) return false;
  const std::string process = text.substr(6, fdPart - 6);
  return process == "self" || (!process.empty() && process.find_first_not_of("0123456789") == std::string::npos);
}

constexpr std::string_view kWrittenKinds = ": only regular files, FIFOs and character devices are written";
constexpr std::string_view kRunningProgram = " is the program that is running; write to another file";

// Whether `st` is the file of the program that is running: replacing it would
// take the program away from everyone who uses it (as root, from the system).
bool IsRunningProgram(const struct stat& st) {
  struct stat program {};
  return ::stat("/proc/self/exe", &program) == 0 && program.st_dev == st.st_dev && program.st_ino == st.st_ino;
}

// A new file goes into this folder: it must exist and take files.
std::expected<void, std::string> CheckFolder(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT) return std::unexpected("the folder " + folder.string() + " does not exist");
    if (error == ENOTDIR) return std::unexpected(folder.string() + " is not a folder");
    return std::unexpected("cannot use the folder " + folder.string() + ": " + Reason(error));
  }
  if (!S_ISDIR(st.st_mode)) return std::unexpected(folder.string() + " is not a folder");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    return std::unexpected("cannot create a file in " + folder.string() + ": " + Reason(error));
  }
  return {};
}

// The path a chain of symbolic links ends at, when that end does not exist
// yet (a dangling link): the new file is made there and the links stay.
std::expected<fs::path, std::string> EndOfLinks(const fs::path& target) {
  fs::path path = target;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) return std::unexpected("cannot read the link " + path.string() + ": " + ec.message());
    path = link.is_absolute() ? link : FolderOf(path) / link;
  }
  return std::unexpected(target.string() + ": " + Reason(ELOOP));
}

std::expected<FileWritePlan, std::string> PlanWriteThrough(const fs::path& target) {
  if (::access(target.c_str(), W_OK) != 0) {
    const int error = errno;
    return std::unexpected("cannot write to " + target.string() + ": " + Reason(error));
  }
  return FileWritePlan{FileWriteKind::WriteThrough, target};
}

std::expected<void, std::string> WriteThrough(const fs::path& path, std::string_view text) {
  struct stat st {};
  const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // Not blocking on a FIFO that nobody reads; appending to a file that a
  // shell redirection already opened, as the shell would.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (regular ? O_APPEND : 0);
  Descriptor fd(::open(path.c_str(), flags));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENXIO && S_ISFIFO(st.st_mode))
      return std::unexpected("no program reads from the FIFO " + path.string());
    return std::unexpected("cannot open " + path.string() + ": " + Reason(error));
  }
  const int current = ::fcntl(fd.get(), F_GETFL);
  if (current >= 0) ::fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK);
  if (!WriteAll(fd.get(), text)) return std::unexpected(Reason(errno));
  if (regular && ::fsync(fd.get()) != 0) return std::unexpected(Reason(errno));
  if (!fd.Close()) return std::unexpected(Reason(errno));
  return {};
}

std::expected<void, std::string> AtomicReplace(const fs::path& target, std::string_view text) {
  const fs::path folder = FolderOf(target);
  auto fail = [](const std::string& reason) { return std::unexpected(reason); };

  struct stat old {};
  const bool hadFile = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  // The temporary file lives beside the target so that the rename stays in one file system.
  std::random_device random;
  int fd = -1;
  fs::path temporary;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) {
      const int error = errno;
      return fail("cannot create a file in " + folder.string() + ": " + Reason(error));
    }
  }
  if (fd < 0) return fail("cannot create a temporary file in " + folder.string());

  TemporaryFile file(fd, temporary);
  if (hadFile) {
    // The new file takes the old one's permissions (and, for root, its owner).
    // Failing that, the file is still written, with the writer's defaults.
    if (::geteuid() == 0 && ::fchown(file.fd(), old.st_uid, old.st_gid) != 0) {
    }
    if (::fchmod(file.fd(), old.st_mode & 07777) != 0) {
    }
  }
  if (!WriteAll(file.fd(), text)) return fail(Reason(errno));
  if (::fsync(file.fd()) != 0) return fail(Reason(errno));
  if (!file.Close()) return fail(Reason(errno));
  // Something else may have been put at the path meanwhile: only a regular
  // file (or nothing) is ever replaced.
  struct stat now {};
  if (::lstat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
    return fail(target.string() + " is no longer a regular file; it was left as it is");
  if (::rename(file.path().c_str(), target.c_str()) != 0) {
    const int error = errno;
    return fail("cannot replace the file: " + Reason(error));
  }
  file.Keep();
  SyncFolder(folder);
  return {};
}

}  // namespace

std::expected<FileWritePlan, std::string> PlanFileWrite(const fs::path& target) {
  if (target.empty()) return std::unexpected("no file name was given");
  if (IsDescriptorLink(target)) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
      const int error = errno;
      return std::unexpected("cannot write to " + target.string() + ": " + Reason(error));
    }
    if (S_ISDIR(st.st_mode)) return std::unexpected("a folder of that name is in the way");
    return PlanWriteThrough(target);
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::unexpected("a folder of that name is in the way");
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return PlanWriteThrough(target);
    if (S_ISSOCK(st.st_mode)) return std::unexpected(target.string() + " is a socket" + std::string(kWrittenKinds));
    if (S_ISBLK(st.st_mode))
      return std::unexpected(target.string() + " is a block device" + std::string(kWrittenKinds));
    if (!S_ISREG(st.st_mode))
      return std::unexpected(target.string() + " is not a regular file" + std::string(kWrittenKinds));
    if (IsRunningProgram(st)) return std::unexpected(target.string() + std::string(kRunningProgram));
    // A regular file, perhaps behind links: the file itself is replaced.
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) {
      const int error = errno;
      return std::unexpected("cannot resolve " + target.string() + ": " + Reason(error));
    }
    const fs::path file(resolved);
    if (auto folder = CheckFolder(FolderOf(file)); !folder) return std::unexpected(folder.error());
    return FileWritePlan{FileWriteKind::Replace, file};
  }
  const int error = errno;
  if (error != ENOENT) {
    if (error == ENOTDIR) return std::unexpected(FolderOf(target).string() + " is not a folder");
    return std::unexpected("cannot write " + target.string() + ": " + Reason(error));
  }
  // Nothing there yet, or a link to nothing: the new file goes where the links end.
  const auto end = EndOfLinks(target);
  if (!end) return std::unexpected(end.error());
  if (IsDescriptorLink(*end)) return std::unexpected("cannot write to " + target.string() + ": " + Reason(EBADF));
  if (auto folder = CheckFolder(FolderOf(*end)); !folder) return std::unexpected(folder.error());
  return FileWritePlan{FileWriteKind::Replace, *end};
}

std::expected<void, std::string> ProbeNewFileIn(const fs::path& folder) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path probe = folder / (".ntb-write-check." + std::to_string(random()) + ".tmp");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return {};
    }
    if (errno != EEXIST) {
      const int error = errno;
      return std::unexpected("cannot create a file in " + folder.string() + ": " + Reason(error));
    }
  }
  return std::unexpected("cannot create a temporary file in " + folder.string());
}

std::expected<void, std::string> ReplaceFile(const fs::path& target, std::string_view text) {
  const auto plan = PlanFileWrite(target);
  if (!plan) return std::unexpected(plan.error());
  if (plan->kind == FileWriteKind::WriteThrough) return WriteThrough(plan->path, text);
  return AtomicReplace(plan->path, text);
}

std::expected<PreparedOutput, std::string> PreparedOutput::Prepare(const fs::path& target) {
  const auto plan = PlanFileWrite(target);
  if (!plan) return std::unexpected(plan.error());
  PreparedOutput output(target);
  if (plan->kind == FileWriteKind::WriteThrough) {
    struct stat st {};
    const bool fifo = ::stat(plan->path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const int fd = ::open(plan->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      if (error == ENXIO && fifo) return std::unexpected("no program reads from the FIFO " + plan->path.string());
      return std::unexpected("cannot open " + plan->path.string() + ": " + Reason(error));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    output.descriptor_ = fd;
  }
  return output;
}

PreparedOutput::PreparedOutput(PreparedOutput&& other) noexcept
    : target_(std::move(other.target_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

PreparedOutput& PreparedOutput::operator=(PreparedOutput&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    target_ = std::move(other.target_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

PreparedOutput::~PreparedOutput() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<void, std::string> PreparedOutput::Write(std::string_view text) {
  if (descriptor_ < 0) return ReplaceFile(target_, text);
  Descriptor fd(std::exchange(descriptor_, -1));
  if (!WriteAll(fd.get(), text)) return std::unexpected(Reason(errno));
  if (!fd.Close()) return std::unexpected(Reason(errno));
  return {};
}

}  // namespace ntb
