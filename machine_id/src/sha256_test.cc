// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// SHA-256 against NIST's example vectors (FIPS 180-4's examples and the
// byte-oriented short messages of the SHA test suite), HMAC-SHA256 against
// RFC 4231's test cases.
#include "machine_id/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarn {
namespace {

// Compares digests, written as lower-case hex, with published ones, and builds the inputs from
// text or hex. One test hashes whole messages, one shows that the split of the input between
// update() calls does not matter, and one covers the keyed hash. The split test takes its expected
// value from sha256() itself, so it shows consistency only and relies on the published vectors for
// correctness.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> bytes_from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  // The bound keeps a full pair of digits in reach: an empty text gives no bytes, and a lone last
  // digit would be left out.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(
        static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

TEST(Sha256, NistVectors) {
  struct Case {
    std::vector<std::uint8_t> message;
    const char* digest;
  };
  // The empty message is padding alone. The million bytes are exactly 15625 blocks, so finish()
  // starts there with an empty buffer and the last block again holds only padding.
  const Case cases[] = {
      {bytes_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {bytes_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the padding needs a block of its own.
      {bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {bytes_of(
           "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
           "nopqrlmnopqrsmnopqrstnopqrstu"),
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {bytes_from_hex("d3"), "28969cdfa74a12c82f3bad960b0b000aca2ac329deea5c2328ebc6f2ba9802c1"},
      {bytes_from_hex("11af"), "5ca7133fa735326081558ac312c620eeca9970d1e70a4b95533d956f072d1f98"},
      {std::vector<std::uint8_t>(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // No two messages have the same length, so the size is enough to name the failing case.
    EXPECT_EQ(hex_of(sha256(c.message)), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::vector<std::uint8_t> message(300);
  // The bytes repeat only after 256, so neighbouring 64-byte blocks differ and a block hashed
  // twice or out of order would show.
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7);
  // 55 is the longest message padded within one block and 56 the shortest that needs a second; 119
  // and 120 are the same pair one block later. The others lie on or beside a block's end, or well
  // past it.
  for (const std::size_t size : {55U, 56U, 63U, 64U, 65U, 119U, 120U, 128U, 300U}) {
    const std::span<const std::uint8_t> whole(message.data(), size);
    const Sha256Digest want = sha256(whole);
    // Cuts at 0 and at the full size make one of the two updates empty. Size 128 cut in half
    // splits exactly between blocks.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, size / 2, size - 1, size}) {
      Sha256 hash;
      hash.update(whole.first(cut));
      hash.update(whole.subspan(cut));
      EXPECT_EQ(hash.finish(), want) << size << " bytes cut at " << cut;
    }
  }
}

TEST(HmacSha256, Rfc4231TestCases) {
  struct Case {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> data;
    const char* mac;  // case 5 gives only the first 128 bits
  };
  // The keys of 4, 20 and 25 bytes are padded with zeros; those of 131 bytes exceed the block and
  // take the path that hashes the key first.
  const Case cases[] = {
      {std::vector<std::uint8_t>(20, 0x0b), bytes_of("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {bytes_of("Jefe"), bytes_of("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {bytes_from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
       std::vector<std::uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::vector<std::uint8_t>(20, 0x0c), bytes_of("Test With Truncation"),
       "a3b6167473100ee06e0c796c2955552b"},
      {std::vector<std::uint8_t>(131, 0xaa),
       bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::vector<std::uint8_t>(131, 0xaa),
       bytes_of("This is a test using a larger than block-size key and a larger than block-size "
                "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  int number = 0;
  for (const Case& c : cases) {
    ++number;
    const std::string mac = hex_of(hmac_sha256(c.key, c.data));
    // The result is cut to the length of the expected text: 32 digits for case 5, all 64 for the
    // others.
    EXPECT_EQ(mac.substr(0, std::string_view(c.mac).size()), c.mac) << "test case " << number;
  }
}

}  // namespace
}  // namespace tarn
