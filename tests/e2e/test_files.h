#pragma once
// Files of the tests that run on every system, the Windows build's window
// tests too: a temporary folder and a look into ntbsim's EEPROM image file.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ntb::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A new folder at `path` that the system refuses new files in, for root too
// (the tests run as root, past permission bits): its write bits are taken
// away and, where that does not stop the writer, it is made immutable
// (chattr +i). made() is false where neither works (a file system without
// the attribute, no chattr, Windows): a test then skips. Undone with the object.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::filesystem::path path);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool made() const { return made_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
  bool immutable_ = false;
};

// The 2048-byte EEPROM image file of ntbsim: block b at offset 256 * b,
// words least significant byte first.
class EepromFile {
 public:
  explicit EepromFile(const std::filesystem::path& path);
  std::uint32_t word(int block, int address) const;
  std::uint8_t byte(int block, int address) const { return bytes_.at(static_cast<std::size_t>(256 * block + address)); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ntb::test
