/*
 * Windows helpers that bring wide-character system text into UTF-8: converting strings and
 * command-line arguments, wording system error codes, and probing whether a folder accepts a new
 * file. The probe reports failure with the worded error text.
 */
#include "ntb/util/win32_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cctype>
#include <random>

namespace ntb {

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int wideLength = static_cast<int>(text.size());
  // The first call, with no buffer, returns the byte count needed; the second fills a string of
  // exactly that size, so no terminator is added.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, result.data(), length, nullptr, nullptr);
  return result;
}

std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  return arguments;
}

std::string SystemErrorText(unsigned long error) {
  // The wide text, so that a system language beyond the ANSI code page reaches the user whole, in UTF-8.
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = length > 0 && text != nullptr ? Utf8FromWide(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!result.empty() && std::isspace(static_cast<unsigned char>(result.back()))) result.pop_back();
  // A failed lookup, or a message that is all whitespace, becomes "system error 5" for code 5.
  if (result.empty()) result = "system error " + std::to_string(error);
  return result;
}

std::expected<void, std::string> TryCreateFileIn(const std::filesystem::path& folder) {
  std::random_device random;
  // A random name keeps concurrent probes apart; CREATE_NEW fails rather than open an existing
  // file, and delete-on-close removes the probe when the handle closes.
  const std::filesystem::path probe = folder / (".ntb-write-check." + std::to_string(random()) + ".tmp");
  const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(SystemErrorText(::GetLastError()));
  ::CloseHandle(handle);
  return {};
}

}  // namespace ntb
