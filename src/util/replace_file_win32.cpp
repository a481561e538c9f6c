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
#include <array>
#include <cctype>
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

constexpr std::string_view kWrittenKinds = ": only regular files are written";
constexpr std::string_view kRunningProgram = " is the program that is running; write to another file";

// Whether `target` is the file of the program that is running (Windows would
// refuse to replace it only once the device work was done).
bool IsRunningProgram(const fs::path& target) {
  std::wstring program(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) return false;
  program.resize(length);
  std::error_code ec;
  return fs::equivalent(target, fs::path(program), ec);
}

// Whether the last part of `target` is one of the names Windows keeps for its
// devices in every folder (NUL, CON, COM1, LPT1, ...), with or without an
// extension ("nul.eds" is the device NUL too).
bool IsReservedDeviceName(const fs::path& target) {
  std::string name = target.filename().string();
  if (const auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 6> kNames{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) return true;
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' &&
         name[3] <= '9';
}

// Whether the path names the device namespace (\\.\COM3, \\?\GLOBALROOT\...).
bool IsDevicePath(const fs::path& target) {
  const std::string text = target.string();
  return text.starts_with("\\\\.\\") || text.starts_with("//./") ||
         text.starts_with("\\\\?\\GLOBALROOT");
}

fs::path FolderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

}  // namespace

std::expected<FileWritePlan, std::string> PlanFileWrite(const fs::path& target) {
  if (target.empty()) return std::unexpected("no file name was given");
  if (IsDevicePath(target) || IsReservedDeviceName(target))
    return std::unexpected(target.string() + " is a device" + std::string(kWrittenKinds));
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) return std::unexpected("a folder of that name is in the way");
  if (fs::exists(status) && !fs::is_regular_file(status))
    return std::unexpected(target.string() + " is not a regular file" + std::string(kWrittenKinds));
  if (fs::exists(status) && IsRunningProgram(target))
    return std::unexpected(target.string() + std::string(kRunningProgram));
  const fs::path folder = FolderOf(target);
  const fs::file_status folderStatus = fs::status(folder, ec);
  if (!fs::exists(folderStatus)) return std::unexpected("the folder " + folder.string() + " does not exist");
  if (!fs::is_directory(folderStatus)) return std::unexpected(folder.string() + " is not a folder");
  if (auto created = TryCreateFileIn(folder); !created)
    return std::unexpected("cannot create a file in " + folder.string() + ": " + created.error());
  return FileWritePlan{FileWriteKind::Replace, target};
}

std::expected<void, std::string> ReplaceFile(const fs::path& target, std::string_view text) {
  const auto plan = PlanFileWrite(target);
  if (!plan) return std::unexpected(plan.error());
  const fs::path folder = FolderOf(target);
  auto fail = [](const std::string& reason) { return std::unexpected(reason); };
  auto lastError = [] { return SystemErrorText(::GetLastError()); };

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

// Windows has no FIFOs to hold open: the path is checked now and replaced at Write.
std::expected<PreparedOutput, std::string> PreparedOutput::Prepare(const fs::path& target) {
  if (auto plan = PlanFileWrite(target); !plan) return std::unexpected(plan.error());
  return PreparedOutput(target);
}

PreparedOutput::PreparedOutput(PreparedOutput&& other) noexcept : target_(std::move(other.target_)) {}

PreparedOutput& PreparedOutput::operator=(PreparedOutput&& other) noexcept {
  target_ = std::move(other.target_);
  return *this;
}

PreparedOutput::~PreparedOutput() = default;

std::expected<void, std::string> PreparedOutput::Write(std::string_view text) { return ReplaceFile(target_, text); }

std::expected<void, std::string> ProbeNewFileIn(const fs::path& folder) {
  if (auto created = TryCreateFileIn(folder); !created)
    return std::unexpected("cannot create a file in " + folder.string() + ": " + created.error());
  return {};
}

}  // namespace ntb
