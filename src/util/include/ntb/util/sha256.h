#pragma once
// SHA-256 (FIPS 180-4) of bytes in memory or of a file, as lower-case hex:
// the run log records which configuration file went to which device.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ntb {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest; the object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);

// The SHA-256 of a file's content, or why it could not be read.
std::expected<std::string, std::string> Sha256OfFile(const std::filesystem::path& path);

}  // namespace ntb
