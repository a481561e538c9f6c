/*
 * Scratch folders and an EEPROM image reader for end-to-end tests. TemporaryFolder makes a
 * uniquely named folder and deletes its whole tree on destruction. UnwritableFolder removes the
 * write bits; off Windows, if a probe file still gets through, it falls back to chattr +i. It
 * reports success in made() and undoes both on destruction. EepromFile loads the image once and
 * serves bounds-checked bytes and little-endian words.
 */
#include "test_files.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace ntb::test {

TemporaryFolder::TemporaryFolder() {
  // The process id keeps concurrent test processes apart and this atomic counter keeps folders
  // within one process apart, e.g. ntb_e2e_4120_0 then ntb_e2e_4120_1.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("ntb_e2e_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

#ifndef _WIN32
namespace {

// Whether a new file can be made in `folder` right now (removed again at once).
bool TakesFiles(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "probe";
  if (!std::ofstream(probe)) return false;
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return true;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace
#endif

UnwritableFolder::UnwritableFolder(std::filesystem::path path) : path_(std::move(path)) {
  std::filesystem::create_directories(path_);
#ifndef _WIN32
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                          std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                               ignored);
  // Permission bits do not bind root, so a probe decides whether the bits alone already refuse new
  // files; if they do, no attribute is set.
  if (!TakesFiles(path_)) {
    made_ = true;
    return;
  }
  immutable_ = std::system(("chattr +i " + Quoted(path_) + " 2>/dev/null").c_str()) == 0;
  // A zero exit from chattr is not enough: a second probe has to be refused too.
  made_ = immutable_ && !TakesFiles(path_);
#endif
}

UnwritableFolder::~UnwritableFolder() {
#ifndef _WIN32
  // The attribute is cleared first, because an immutable folder refuses permission changes and
  // removal of its entries.
  if (immutable_) (void)std::system(("chattr -i " + Quoted(path_) + " 2>/dev/null").c_str());
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
#endif
}

EepromFile::EepromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes_.size() != 2048) throw std::runtime_error("EEPROM image " + path.string() + " is not 2048 bytes");
}

std::uint32_t EepromFile::word(int block, int address) const {
  std::uint32_t value = 0;
  // Byte address+3 is shifted in first and byte address last, so bytes 78 56 34 12 give
  // 0x12345678; a word reaching past the image throws from byte().
  for (int i = 3; i >= 0; --i) value = value << 8 | byte(block, address + i);
  return value;
}

}  // namespace ntb::test
