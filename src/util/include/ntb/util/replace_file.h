#pragma once
// Putting a text file on disk without ever leaving a half-written one, and
// without harming what already sits at the path.
//
// A regular file (or a new path) is replaced atomically: the text goes into a
// temporary file beside it, is flushed to the disk, and only then renamed over
// the old file, which keeps its permissions (and, for root, its owner). A
// symbolic link is followed: its target is replaced, the link stays. A
// character device or a FIFO (/dev/null, /dev/stdout on a pipe, a terminal) is
// written through, opened and written like any program writes to it, never
// replaced. A socket, a block device or anything else is refused. On any
// failure an existing file stays as it was. Used for the EDS files and the
// configuration files the tool writes.
//
// This is the POSIX implementation (replace_file.cpp); another system's
// variant sits beside it with the same interface.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ntb {

// How a write reaches the path.
enum class FileWriteKind {
  Replace,       // a regular file or a new path: written beside it and renamed over it
  WriteThrough,  // a character device or a FIFO: opened and written
};

struct FileWritePlan {
  FileWriteKind kind = FileWriteKind::Replace;
  // The path that is replaced (symbolic links resolved) or opened.
  std::filesystem::path path;
};

// What writing `target` would do, found out without writing anything: the
// folder exists and takes new files (for a replace), the node can be opened
// for writing (for a write-through). The reason when it cannot be written,
// e.g. "the folder /x does not exist" or "/run/s is a socket: only regular
// files, FIFOs and character devices are written".
std::expected<FileWritePlan, std::string> PlanFileWrite(const std::filesystem::path& target);

// Writes `text` as `target`; on failure the reason, e.g. "the folder /x does
// not exist" or "cannot create a file in /x: Permission denied".
std::expected<void, std::string> ReplaceFile(const std::filesystem::path& target, std::string_view text);

// Whether the system lets a new file be made in `folder`: a uniquely named
// probe file is created there and removed at once. Permission bits and
// read-only attributes do not tell (root writes past the bits; Windows folders
// ignore the attribute, and access lists decide), a read-only mount or an
// immutable folder does; only trying does. The reason when not, e.g.
// "cannot create a file in /x: Read-only file system".
std::expected<void, std::string> ProbeNewFileIn(const std::filesystem::path& folder);

// An output made ready before other work that must not be done in vain (a
// download into the device): a path that PlanFileWrite takes, with a FIFO or
// character device opened for writing at once, so that a FIFO nobody reads is
// refused now and its reader sees one writer only. Write then puts the text
// there (through the open descriptor, or by ReplaceFile), once.
class PreparedOutput {
 public:
  static std::expected<PreparedOutput, std::string> Prepare(const std::filesystem::path& target);
  PreparedOutput(PreparedOutput&& other) noexcept;
  PreparedOutput& operator=(PreparedOutput&& other) noexcept;
  PreparedOutput(const PreparedOutput&) = delete;
  PreparedOutput& operator=(const PreparedOutput&) = delete;
  ~PreparedOutput();

  std::expected<void, std::string> Write(std::string_view text);
  const std::filesystem::path& target() const { return target_; }

 private:
  explicit PreparedOutput(std::filesystem::path target) : target_(std::move(target)) {}
  std::filesystem::path target_;
  int descriptor_ = -1;  // the FIFO or device held open (POSIX)
};

}  // namespace ntb
