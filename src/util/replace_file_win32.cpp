// ReplaceFile on Windows: the same steps as on POSIX systems - a temporary
// file beside the target, flushed to the disk, then moved over the old file -
// with the Win32 calls (MoveFileEx replaces an existing file in one step).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h names its own ReplaceFile (ReplaceFileA/W) by a macro.
#undef ReplaceFile

#include <algorithm>
#include <random>
#include <system_error>

#include "ntb/util/replace_file.h"
#include "ntb/util/win32_system.h"

namespace ntb {
namespace {

namespace fs = std::filesystem;

// Closes the handle and removes the temporary file unless it was kept.
class TemporaryFile {
 public:
  TemporaryFile(HANDLE handle, fs::path path) : handle_(handle), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    if (!kept_) ::DeleteFileW(path_.c_str());
  }
  HANDLE handle() const { return handle_; }
  const fs::path& path() const { return path_; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }
  void Keep() { kept_ = true; }

 private:
  HANDLE handle_;
  fs::path path_;
  bool kept_ = false;
};

bool WriteAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    DWORD written = 0;
    if (::WriteFile(handle, text.data(), chunk, &written, nullptr) == 0 || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::expected<void, std::string> ReplaceFile(const fs::path& target, std::string_view text) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  auto fail = [](const std::string& reason) { return std::unexpected(reason); };
  auto lastError = [] { return SystemErrorText(::GetLastError()); };

  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return fail("the folder " + folder.string() + " does not exist");
  if (!fs::is_directory(status)) return fail(folder.string() + " is not a folder");
  if (fs::is_directory(fs::status(target, ec))) return fail("a folder of that name is in the way");

  // The temporary file lives beside the target so that the move stays on one volume.
  std::random_device random;
  HANDLE handle = INVALID_HANDLE_VALUE;
  fs::path temporary;
  for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
    handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
      return fail("cannot create a file in " + folder.string() + ": " + lastError());
  }
  if (handle == INVALID_HANDLE_VALUE) return fail("cannot create a temporary file in " + folder.string());

  TemporaryFile file(handle, temporary);
  if (!WriteAll(file.handle(), text)) return fail(lastError());
  if (::FlushFileBuffers(file.handle()) == 0) return fail(lastError());
  if (!file.Close()) return fail(lastError());
  if (::MoveFileExW(file.path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
    return fail("cannot replace the file: " + lastError());
  file.Keep();
  return {};
}

}  // namespace ntb
