// The Windows side of AppendFile: CreateFileW with FILE_APPEND_DATA only, so
// every WriteFile goes to the end of the file, and one WriteFile per line.

#include "ntb/util/append_file.h"

#include <windows.h>

#include "ntb/util/win32_system.h"

namespace ntb {

std::expected<AppendFile, std::string> AppendFile::Open(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code form never throws: a missing path or a failed check gives false, and
  // CreateFileW decides.
  if (std::filesystem::is_directory(path, error))
    return std::unexpected(path.string() + " is a folder: the log must be a regular file");
  // OPEN_ALWAYS opens an existing file or creates a new one. Sharing read and write access lets
  // other processes keep the same log open and append at the same time.
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return std::unexpected("cannot open " + path.string() + ": " + SystemErrorText(::GetLastError()));
  // Consoles, pipes and other devices are not FILE_TYPE_DISK, so they are closed again and
  // refused.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return std::unexpected(path.string() + " is a device: the log must be a regular file");
  }
  // The HANDLE is kept as an integer in handle_, which both platforms share.
  return AppendFile(path, reinterpret_cast<std::intptr_t>(handle));
}

AppendFile::AppendFile(AppendFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  // -1 marks the moved-from object so that its destructor closes nothing.
  other.handle_ = -1;
}

AppendFile::~AppendFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<void, std::string> AppendFile::Append(std::string_view line) {
  DWORD written = 0;
  // The line's size is narrowed to DWORD for WriteFile, and the written count is then compared
  // against the full size.
  if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
    return std::unexpected("cannot write to " + path_.string() + ": " + SystemErrorText(::GetLastError()));
  if (written != line.size())
    return std::unexpected("cannot write to " + path_.string() + ": only " + std::to_string(written) + " of " +
                           std::to_string(line.size()) + " bytes were written");
  return {};
}

}  // namespace ntb
