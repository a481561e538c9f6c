/*
 * Checks the SHA-256 code against known message and digest pairs, hashing each message two ways.
 * Sha256Hex takes the message whole. The incremental Sha256 object is fed the same message in
 * pieces of several sizes, and the bytes from Finish are turned into lowercase hex here. Both
 * results must equal the same expected string. A last test expects Sha256OfFile to give the digest
 * of a file's bytes, and an error naming the path once the file is gone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "case_name.h"
#include "ntb/util/sha256.h"

namespace ntb {
namespace {

// One vector. The name also becomes the test's name through the instantiation's lambda, so it must
// hold only letters, digits and underscores and be unique among the cases.
struct DigestCase {
  std::string name;
  std::string message;
  std::string digest;
};

// Lets gtest print a failing case readably through PrintCase, instead of as raw bytes.
void PrintTo(const DigestCase& c, std::ostream* os) { ::ntb::test::PrintCase(c, os); }

struct Sha256Vectors : testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Vectors, digest_of_the_whole_message) {
  EXPECT_EQ(Sha256Hex(GetParam().message), GetParam().digest);
}

TEST_P(Sha256Vectors, digest_is_the_same_whatever_the_pieces_it_is_fed_in) {
  const std::string& message = GetParam().message;
  // Sizes 1 and 3 split every 64-byte block. Sizes 55, 63, 64 and 65 put the piece boundaries at
  // and around the block edge. With 65, the million-byte message goes in 15384 pieces of 65 and a
  // last piece of 40.
  for (const std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u}) {
    Sha256 sha;
    // substr clamps the last piece to what is left. An empty message never calls Update, so Finish
    // alone must give the empty digest.
    for (std::size_t at = 0; at < message.size(); at += piece) sha.Update(std::string_view(message).substr(at, piece));
    std::string hex;
    // High nibble first, in lowercase, as the expected strings are written: byte 0xBA gives "ba".
    for (const std::uint8_t byte : sha.Finish()) {
      static constexpr char kDigits[] = "0123456789abcdef";
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 0xF];
    }
    // Names the piece size, so a failure shows which split went wrong.
    EXPECT_EQ(hex, GetParam().digest) << "pieces of " << piece;
  }
}

// The examples of the standard, and the message lengths around the padding's edges.
INSTANTIATE_TEST_SUITE_P(
    Standard, Sha256Vectors,
    testing::Values(
        DigestCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"two_blocks_448_bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"two_blocks_896_bits",
                   "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmn"
                   "opqrstnopqrstu",
                   "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        DigestCase{"55_bytes_padding_fits_the_block", std::string(55, 'a'),
                   "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        DigestCase{"56_bytes_length_needs_a_second_block", std::string(56, 'a'),
                   "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        DigestCase{"63_bytes", std::string(63, 'a'),
                   "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        DigestCase{"64_bytes_one_whole_block", std::string(64, 'a'),
                   "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        DigestCase{"one_million_a", std::string(1'000'000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const testing::TestParamInfo<DigestCase>& c) { return c.param.name; });

TEST(Sha256, file_digest_is_the_digest_of_its_bytes_and_a_missing_file_says_so) {
  const auto path = std::filesystem::temp_directory_path() / ("ntb_sha256_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".bin");
  {
    std::ofstream out(path, std::ios::binary);
    // Binary mode writes exactly the three bytes "abc" with no line ending, so the file's digest
    // must equal the "abc" vector.
    out << "abc";
  }
  EXPECT_EQ(Sha256OfFile(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::filesystem::remove(path);
  // With the file removed, the result is an unexpected value carrying "cannot read " and the path.
  EXPECT_EQ(Sha256OfFile(path), std::unexpected("cannot read " + path.string()));
}

}  // namespace
}  // namespace ntb
