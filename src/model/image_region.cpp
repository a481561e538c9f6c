/*
 * Holds an EEPROM region both as 32-bit words and as bytes. SplitWords fills the bytes from the
 * words, and PackWord and PackWords go the other way. The big-endian helpers read and write only
 * the byte copy, so the words change only after PackWords.
 */
#include "ntb/model/image_region.h"

namespace ntb {

ImageRegion ImageRegion::Create(std::uint8_t block, std::uint16_t start, std::uint16_t length) {
  ImageRegion region;
  region.block = block;
  region.start = start;
  region.length = length;
  // Length 32 gives 9 words and 33 bytes.
  region.words.assign(length / 4u + 1u, 0);
  region.bytes.assign(length + 1u, 0);
  return region;
}

void ImageRegion::SplitWords() {
  for (std::size_t i = 0; i < wordCount(); ++i) {
    const std::uint32_t w = words[i];
    // Least significant byte first: word 0x11223344 becomes bytes 44, 33, 22, 11.
    for (std::size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<std::uint8_t>(w >> (8 * b));
  }
}

void ImageRegion::PackWord(std::size_t i) {
  words.at(i) = static_cast<std::uint32_t>(bytes.at(4 * i)) | static_cast<std::uint32_t>(bytes.at(4 * i + 1)) << 8 |
                static_cast<std::uint32_t>(bytes.at(4 * i + 2)) << 16 |
                static_cast<std::uint32_t>(bytes.at(4 * i + 3)) << 24;
}

void ImageRegion::PackWords(std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) PackWord(i);
}

std::uint16_t ImageRegion::ReadBigEndian16(std::size_t at) const {
  // Unlike the words, parameters are most significant byte first, so bytes 0x01 and 0x4A read as
  // 330.
  return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

std::uint32_t ImageRegion::ReadBigEndian32(std::size_t at) const {
  return static_cast<std::uint32_t>(ReadBigEndian16(at)) << 16 | ReadBigEndian16(at + 2);
}

void ImageRegion::WriteBigEndian16(std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

void ImageRegion::WriteBigEndian32(std::size_t at, std::uint32_t value) {
  WriteBigEndian16(at, static_cast<std::uint16_t>(value >> 16));
  WriteBigEndian16(at + 2, static_cast<std::uint16_t>(value));
}

}  // namespace ntb
