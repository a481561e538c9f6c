#include "test_files.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace ntb::test {

TemporaryFolder::TemporaryFolder() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("ntb_e2e_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EepromFile::EepromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes_.size() != 2048) throw std::runtime_error("EEPROM image " + path.string() + " is not 2048 bytes");
}

std::uint32_t EepromFile::word(int block, int address) const {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | byte(block, address + i);
  return value;
}

}  // namespace ntb::test
