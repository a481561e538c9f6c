#pragma once
// A log file that several processes append lines to at once: it is opened
// for appending only (O_APPEND; FILE_APPEND_DATA on Windows) and each line
// goes out in one write, so the lines of different writers never mix. Only a
// regular file (or a new path) is taken: a folder, a device, a FIFO or a
// socket is refused when the file is opened, before anything is written.
//
// append_file.cpp is the POSIX implementation, append_file_win32.cpp the
// Windows one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ntb {

class AppendFile {
 public:
  // Opens (creating with mode 0644 when missing) `path`; the reason when it
  // cannot be, e.g. "/var/log is a folder: the log must be a regular file".
  static std::expected<AppendFile, std::string> Open(const std::filesystem::path& path);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&&) = delete;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Appends `line` (which ends with its line break) with a single write; a
  // write that fails or takes only part of the line is an error with the
  // system's reason.
  std::expected<void, std::string> Append(std::string_view line);

  const std::filesystem::path& path() const { return path_; }

 private:
  AppendFile(std::filesystem::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::filesystem::path path_;
  std::intptr_t handle_;  // the descriptor, or the Windows HANDLE; -1 when moved from
};

}  // namespace ntb
