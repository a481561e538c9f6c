#pragma once
// The device EEPROM: 8 blocks of 256 bytes, each addressed as 64 32-bit words,
// least significant byte first. The store lives in memory and can be backed by
// a raw image file (block b at offset 256 * b) that is updated after every
// stored word, so a killed simulator leaves the last stored word on disk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace ntbsim {

inline constexpr int kBlockCount = 8;
inline constexpr int kBlockSize = 256;
inline constexpr std::size_t kEepromSize = std::size_t{kBlockCount} * kBlockSize;

class EepromStore {
 public:
  // In memory only, erased (every byte 0xFF).
  EepromStore();
  // Backed by `path`. A missing or empty file gives an erased store (the file is
  // created at once); an existing file must hold exactly 2048 bytes.
  static std::expected<EepromStore, std::string> OpenFile(const std::filesystem::path& path);

  EepromStore(EepromStore&& other) noexcept;
  EepromStore& operator=(EepromStore&& other) noexcept;
  EepromStore(const EepromStore&) = delete;
  EepromStore& operator=(const EepromStore&) = delete;
  ~EepromStore();

  // True when every byte is 0xFF: a new chip or a new image file.
  bool isErased() const;

  // `address` is a byte address inside the block, a multiple of 4 (0..252).
  std::uint32_t word(int block, int address) const;
  void storeWord(int block, int address, std::uint32_t value);

  std::uint8_t byte(int block, int address) const;

  // Replaces the whole content (and rewrites the whole file).
  void replace(std::span<const std::uint8_t, kEepromSize> image);
  std::span<const std::uint8_t, kEepromSize> image() const { return bytes_; }

  bool isFileBacked() const { return fd_ >= 0; }

 private:
  static std::size_t offsetOf(int block, int address);
  void writeThrough(std::size_t offset, std::size_t length);

  std::array<std::uint8_t, kEepromSize> bytes_{};
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace ntbsim
