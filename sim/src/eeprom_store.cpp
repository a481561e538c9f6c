/*
 * Keeps an EEPROM image of kEepromSize bytes in memory, laid out as kBlockCount blocks of
 * kBlockSize bytes, and mirrors each change to a file at once. OpenFile opens or creates the file
 * and either fills a new, empty file with the erased image or reads an existing one of exactly the
 * right size. Reads come from the memory copy. Writes (storeWord, replace) change the memory copy
 * and then call writeThrough to put those same bytes at the same offset in the file. A store whose
 * descriptor is negative, such as a moved-from one, keeps changes in memory only.
 */
#include "ntbsim/eeprom_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>

// The device's library also serves the window tests of the Windows build.
// MinGW has no pread and pwrite; a store is used by one thread at a time, so
// a seek and then a read or write do the same. The file is binary there.
namespace {
// Seeks and then reads, giving pread's result through two calls. The file position moves, so two
// threads must not share a descriptor.
ssize_t pread(int fd, void* bytes, std::size_t count, off_t offset) {
  if (::lseek(fd, offset, SEEK_SET) < 0) return -1;
  return ::read(fd, bytes, static_cast<unsigned>(count));
}
ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset) {
  if (::lseek(fd, offset, SEEK_SET) < 0) return -1;
  return ::write(fd, bytes, static_cast<unsigned>(count));
}
// Opens by the path's wide-character form, so names outside the local code page still open.
int OpenPath(const std::filesystem::path& path, int flags, int mode) { return ::_wopen(path.c_str(), flags, mode); }
}  // namespace
// Windows has no close-on-exec flag, so the slot holds O_BINARY instead. This keeps 0x0A bytes in
// the image from being translated on read or write.
#define O_CLOEXEC O_BINARY
#else
namespace {
int OpenPath(const std::filesystem::path& path, int flags, int mode) { return ::open(path.c_str(), flags, mode); }
}  // namespace
#endif

namespace ntbsim {

namespace {

// Reads errno when called, so it must run right after the call that failed, before anything else
// can change errno.
std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::generic_category().message(errno);
}

}  // namespace

// Every byte starts at 0xFF, the erased value that isErased tests for and that a newly created
// file is filled with.
EepromStore::EepromStore() { bytes_.fill(0xFF); }

std::expected<EepromStore, std::string> EepromStore::OpenFile(const std::filesystem::path& path) {
  EepromStore store;
  store.path_ = path;
  // O_CREAT without O_TRUNC keeps an existing image and creates a missing one, which fstat then
  // reports as empty.
  store.fd_ = OpenPath(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (store.fd_ < 0) return std::unexpected(ErrnoText("cannot open EEPROM image", path));

  struct stat info{};
  if (::fstat(store.fd_, &info) != 0) return std::unexpected(ErrnoText("cannot stat EEPROM image", path));
  if (info.st_size == 0) {
    // A new file gets the whole erased image at once. A write failure here throws
    // std::system_error out of OpenFile rather than returning an error.
    store.writeThrough(0, kEepromSize);
    return store;
  }
  // Any size other than 0 or kEepromSize is refused, so the file is never partly read or padded.
  if (info.st_size != static_cast<off_t>(kEepromSize)) {
    return std::unexpected("EEPROM image " + path.string() + " holds " + std::to_string(info.st_size) +
                           " bytes, expected " + std::to_string(kEepromSize));
  }
  std::size_t done = 0;
  // Loops because pread may return fewer bytes than asked. A return of 0 before the end (the file
  // shrank) is an error, like a negative one.
  while (done < kEepromSize) {
    const auto n = ::pread(store.fd_, store.bytes_.data() + done, kEepromSize - done, static_cast<off_t>(done));
    // A read interrupted by a signal is simply retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(ErrnoText("cannot read EEPROM image", path));
    done += static_cast<std::size_t>(n);
  }
  return store;
}

// The moved-from store gets descriptor -1, so only one store ever closes the file. Its later
// writes stay in memory.
EepromStore::EepromStore(EepromStore&& other) noexcept
    : bytes_(other.bytes_), fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

EepromStore& EepromStore::operator=(EepromStore&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the new one is taken, so this store's earlier file stays
    // as last written.
    if (fd_ >= 0) ::close(fd_);
    bytes_ = other.bytes_;
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

EepromStore::~EepromStore() {
  if (fd_ >= 0) ::close(fd_);
}

bool EepromStore::isErased() const {
  return std::ranges::all_of(bytes_, [](std::uint8_t b) { return b == 0xFF; });
}

std::size_t EepromStore::offsetOf(int block, int address) {
  // Words must be 4-byte aligned and must lie wholly inside one block. The last valid address is
  // kBlockSize - 4.
  if (block < 0 || block >= kBlockCount || address < 0 || address > kBlockSize - 4 || address % 4 != 0) {
    throw std::out_of_range("EEPROM word out of range: block " + std::to_string(block) + " address " +
                            std::to_string(address));
  }
  // For example, block 2 and address 8 give offset 2 * kBlockSize + 8.
  return static_cast<std::size_t>(block) * kBlockSize + static_cast<std::size_t>(address);
}

std::uint32_t EepromStore::word(int block, int address) const {
  const auto at = offsetOf(block, address);
  // Little-endian: the bytes 0x78 0x56 0x34 0x12 at offset at give 0x12345678.
  return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
}

void EepromStore::storeWord(int block, int address, std::uint32_t value) {
  const auto at = offsetOf(block, address);
  // Stores the lowest byte first, the same order word() reads back.
  for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  // Only the four changed bytes go to the file.
  writeThrough(at, 4);
}

std::uint8_t EepromStore::byte(int block, int address) const {
  // Unlike word(), any address inside the block is allowed, with no alignment.
  if (block < 0 || block >= kBlockCount || address < 0 || address >= kBlockSize) {
    throw std::out_of_range("EEPROM byte out of range");
  }
  return bytes_[static_cast<std::size_t>(block) * kBlockSize + static_cast<std::size_t>(address)];
}

void EepromStore::replace(std::span<const std::uint8_t, kEepromSize> image) {
  std::ranges::copy(image, bytes_.begin());
  // The whole image is rewritten, so the file always matches memory afterwards.
  writeThrough(0, kEepromSize);
}

void EepromStore::writeThrough(std::size_t offset, std::size_t length) {
  // A negative descriptor means a store with no file: the memory copy is all there is.
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < length) {
    // Writes from the memory copy at the same offset, so the file layout equals bytes_. The loop
    // continues after short writes.
    const auto n = ::pwrite(fd_, bytes_.data() + offset + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A failure throws here, unlike OpenFile's errors. The memory copy has already changed by
    // then.
    if (n < 0) throw std::system_error(errno, std::generic_category(), "writing EEPROM image " + path_.string());
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace ntbsim
