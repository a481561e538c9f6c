#pragma once
// A region of the device EEPROM as the tool holds it: 32-bit words as the
// console shows them, and the same content as bytes (least significant first).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ntb {

struct ImageRegion {
  std::uint8_t block = 0;
  std::uint16_t start = 0;   // byte address of word 0 inside the block
  std::uint16_t length = 0;  // bytes, a multiple of 4

  // length / 4 + 1 words: the extra last word is the one read to complete the
  // write-back of the region's last word; it is never written.
  std::vector<std::uint32_t> words;
  // length + 1 bytes; bytes 4i..4i+3 are word i, least significant first.
  std::vector<std::uint8_t> bytes;

  static ImageRegion Create(std::uint8_t block, std::uint16_t start, std::uint16_t length);

  std::size_t wordCount() const { return length / 4u; }
  // Splits words 0 .. length/4 - 1 into their bytes.
  void SplitWords();
  // Packs bytes 4i..4i+3 into word i.
  void PackWord(std::size_t i);
  void PackWords(std::size_t first, std::size_t count);

  // 16- and 32-bit parameters stored inside regions, most significant byte first.
  std::uint16_t ReadBigEndian16(std::size_t at) const;
  std::uint32_t ReadBigEndian32(std::size_t at) const;
  void WriteBigEndian16(std::size_t at, std::uint16_t value);
  void WriteBigEndian32(std::size_t at, std::uint32_t value);
};

}  // namespace ntb
