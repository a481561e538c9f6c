/*
 * Checks the EEPROM image store in two forms. In one it is backed by a file, where each stored
 * word must reach the file at once and survive a reopen; in the other it is held only in memory.
 * The fixture gives each test its own temporary folder, named after the process id and the test
 * name, and removes it afterwards. The file tests read the raw bytes back to check the layout:
 * eight 256-byte blocks holding little-endian 32-bit words.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim_console.h"

namespace ntbsim::test {
namespace {

namespace fs = std::filesystem;

class EepromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep this folder apart from other test processes and from
    // the other tests in this binary.
    directory = fs::temp_directory_path() / ("ntbsim_store_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything left by an earlier run that died before TearDown, so OpenFile
    // starts without an old image.
    fs::remove_all(directory);
    fs::create_directories(directory);
    path = directory / "eeprom.bin";
  }
  void TearDown() override { fs::remove_all(directory); }

  std::vector<std::uint8_t> fileBytes() const {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as it stands on disk, converting each char to an unsigned byte so that
    // 0xFF compares as 255.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  fs::path directory;
  fs::path path;
};

TEST_F(EepromFile, ANewFileIsCreatedErasedWith2048Bytes) {
  auto store = EepromStore::OpenFile(path);
  ASSERT_TRUE(store) << store.error();
  EXPECT_TRUE(store->isErased());
  EXPECT_TRUE(store->isFileBacked());
  const auto bytes = fileBytes();
  ASSERT_EQ(bytes.size(), 2048u);
  // ASSERT stops at the first byte that is not erased, instead of reporting up to 2048 failures.
  for (const auto b : bytes) ASSERT_EQ(b, 0xFF);
}

TEST_F(EepromFile, AStoredWordLandsLittleEndianAtItsBlockOffsetAtOnce) {
  auto store = EepromStore::OpenFile(path);
  ASSERT_TRUE(store) << store.error();
  // Block 5, byte offset 124 lands at 5 * 256 + 124 = 1404 in the image, with the low byte D4
  // first.
  store->storeWord(5, 124, 0xA1B2C3D4u);
  store->storeWord(0, 0, 0x00000105u);
  const auto bytes = fileBytes();  // read while the store is still open
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes[5 * 256 + 124], 0xD4);
  EXPECT_EQ(bytes[5 * 256 + 125], 0xC3);
  EXPECT_EQ(bytes[5 * 256 + 126], 0xB2);
  EXPECT_EQ(bytes[5 * 256 + 127], 0xA1);
  EXPECT_EQ(bytes[0], 0x05);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[5 * 256 + 128], 0xFF);  // the neighbour is untouched
}

TEST_F(EepromFile, AReopenedFileHoldsWhatWasStored) {
  {
    auto store = EepromStore::OpenFile(path);
    ASSERT_TRUE(store) << store.error();
    // Offset 252 is the last word of block 7, so its bytes 2044 to 2047 end the 2048-byte image.
    store->storeWord(7, 252, 0xFFFFFFF4u);
  }
  auto again = EepromStore::OpenFile(path);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->isErased());
  EXPECT_EQ(again->word(7, 252), 0xFFFFFFF4u);
  // The word just before is still erased, so a reopen loads the image as it is instead of
  // reformatting it.
  EXPECT_EQ(again->word(7, 248), 0xFFFFFFFFu);
}

TEST_F(EepromFile, AFileOfAnotherSizeIsRefused) {
  // A 100-byte image of zeros, so only its size can be the reason for the refusal.
  std::ofstream(path, std::ios::binary) << std::string(100, '\0');
  const auto store = EepromStore::OpenFile(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "EEPROM image " + path.string() + " holds 100 bytes, expected 2048");
}

TEST_F(EepromFile, AFileInAMissingFolderIsAnError) {
  // OpenFile does not create the missing parent folder, and only the fixed start of the message is
  // checked.
  const auto store = EepromStore::OpenFile(directory / "missing" / "eeprom.bin");
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().find("cannot open EEPROM image"), std::string::npos) << store.error();
}

TEST_F(EepromFile, TheConsoleWritesThroughToTheFile) {
  auto opened = EepromStore::OpenFile(path);
  ASSERT_TRUE(opened) << opened.error();
  // The console takes the opened store by move and, as the bytes below show, formats the image
  // while it is built.
  SimConsole console(std::move(*opened), DefaultDescription());
  // Formatting wrote the whole image.
  auto bytes = fileBytes();
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes[0], 0x05);
  EXPECT_EQ(bytes[59], 4);
  EXPECT_EQ(bytes[100], 0);

  console.send("use eeprom");
  console.send("block 4");
  console.send("el 16");
  // -2 is stored as its 32-bit two's complement FFFFFFFE, low byte first, at block 4 offset 16.
  console.send("-2");
  bytes = fileBytes();
  EXPECT_EQ(bytes[4 * 256 + 16], 0xFE);
  EXPECT_EQ(bytes[4 * 256 + 17], 0xFF);
  EXPECT_EQ(bytes[4 * 256 + 18], 0xFF);
  EXPECT_EQ(bytes[4 * 256 + 19], 0xFF);
  // The next word was zeroed by formatting rather than left erased, so it reads 0x00, not 0xFF.
  EXPECT_EQ(bytes[4 * 256 + 20], 0x00);
}

TEST(EepromMemory, StartsErasedAndKeepsWordsPerBlock) {
  EepromStore store;
  EXPECT_TRUE(store.isErased());
  EXPECT_FALSE(store.isFileBacked());
  EXPECT_EQ(store.word(3, 0), 0xFFFFFFFFu);
  store.storeWord(3, 0, 1);
  EXPECT_FALSE(store.isErased());
  EXPECT_EQ(store.word(3, 0), 1u);
  // Block 2's last word and block 3's second word bracket the stored word and stay erased, so
  // neighbouring blocks and words do not overlap.
  EXPECT_EQ(store.word(2, 252), 0xFFFFFFFFu);
  EXPECT_EQ(store.word(3, 4), 0xFFFFFFFFu);
}

TEST(EepromMemory, WordsOutsideTheChipAreABrokenInvariant) {
  EepromStore store;
  EXPECT_THROW(store.word(8, 0), std::out_of_range);
  EXPECT_THROW(store.word(0, 256), std::out_of_range);
  // Offset 2 lies inside the block but is not a multiple of four, and storeWord refuses it just
  // like positions outside the chip.
  EXPECT_THROW(store.storeWord(0, 2, 0), std::out_of_range);
  EXPECT_THROW(store.byte(0, 256), std::out_of_range);
}

}  // namespace
}  // namespace ntbsim::test
