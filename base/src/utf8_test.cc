// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {
namespace {

using namespace std::string_view_literals;

std::string replacements(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append(kReplacementCharUtf8);
  return out;
}

struct LossyCase {
  const char* name;
  std::string_view input;
  std::string expected;
};

// Expected outputs follow the Unicode standard's maximal-subpart substitution.
// "\x41" is "A", written so because "\x82A" would read as one escape.
const LossyCase kLossyCases[] = {
    {"empty", ""sv, ""},
    {"ascii", "plain text"sv, "plain text"},
    {"nul stays", "a\0b"sv, std::string("a\0b", 3)},
    {"two byte", "\xC3\xA9"sv, "\xC3\xA9"},
    {"three byte", "\xE2\x82\xAC"sv, "\xE2\x82\xAC"},
    {"four byte", "\xF0\x9F\x98\x80"sv, "\xF0\x9F\x98\x80"},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF"sv, "\xF4\x8F\xBF\xBF"},
    {"U+FFFD itself", "\xEF\xBF\xBD"sv, "\xEF\xBF\xBD"},
    {"lowest three byte", "\xE0\xA0\x80"sv, "\xE0\xA0\x80"},
    {"last before surrogates", "\xED\x9F\xBF"sv, "\xED\x9F\xBF"},
    {"FF FE", "\xFF\xFE"sv, replacements(2)},
    {"truncated three byte before ascii", "\xE2\x82\x41"sv, replacements(1) + "A"},
    {"surrogate", "\xED\xA0\x80"sv, replacements(3)},
    {"overlong four byte", "\xF0\x80\x80"sv, replacements(3)},
    {"overlong three byte", "\xE0\x80\x80"sv, replacements(3)},
    {"overlong two byte", "\xC0\xAF"sv, replacements(2)},
    {"C1 lead", "\xC1\xBF"sv, replacements(2)},
    {"F4 90 is past U+10FFFF", "\xF4\x90\x80\x80"sv, replacements(4)},
    {"lone continuation", "a\x80\x62"sv, "a" + replacements(1) + "b"},
    {"continuation run", "\x80\xBF"sv, replacements(2)},
    {"truncated two byte at end", "ab\xC3"sv, "ab" + replacements(1)},
    {"truncated three byte at end", "\xE2\x82"sv, replacements(1)},
    {"truncated four byte at end", "\xF0\x9F\x98"sv, replacements(1)},
    {"truncated then valid", "\xF0\x9F\xC3\xA9"sv, replacements(1) + "\xC3\xA9"},
    {"five byte lead", "\xF8\x88\x80\x80\x80"sv, replacements(5)},
    {"six byte lead", "\xFC\x84\x80\x80\x80\x80"sv, replacements(6)},
    {"F5 lead", "\xF5\x80"sv, replacements(2)},
    {"FD lead", "\xFD"sv, replacements(1)},
    {"valid around invalid", "\xC3\xA9\xFF\xE2\x82\xAC"sv,
     "\xC3\xA9" + replacements(1) + "\xE2\x82\xAC"},
};

TEST(Utf8Lossy, ReplacesEachMaximalSubpart) {
  for (const LossyCase& c : kLossyCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_lossy(c.input), c.expected);
    // Every ill-formed input gets at least one byte replaced, so it is valid
    // exactly when the repair leaves it alone.
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
  }
}

struct DecodeCase {
  const char* name;
  std::string_view bytes;
  std::size_t pos;
  DecodedChar expected;
};

const DecodeCase kDecodeCases[] = {
    {"ascii", "A"sv, 0, {U'A', 1, true}},
    {"at an offset", "ab\xC3\xA9"sv, 2, {0xE9, 2, true}},
    {"F4 90 is past U+10FFFF", "\xF4\x90\x80\x80"sv, 0, {kReplacementChar, 1, false}},
    {"lead byte alone", "\xC3"sv, 0, {kReplacementChar, 1, false}},
    {"cut by end", "\xF0\x9F\x98"sv, 0, {kReplacementChar, 3, false}},
    {"cut by ascii", "\xE2\x82\x41"sv, 0, {kReplacementChar, 2, false}},
    {"continuation", "\x80"sv, 0, {kReplacementChar, 1, false}},
    {"at end", "a"sv, 1, {kReplacementChar, 0, false}},
    {"past end", "a"sv, 5, {kReplacementChar, 0, false}},
};

TEST(Utf8Decode, DecodesOneCharacter) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    const DecodedChar got = decode_utf8_char(c.bytes, c.pos);
    EXPECT_EQ(got.code_point, c.expected.code_point);
    EXPECT_EQ(got.length, c.expected.length);
    EXPECT_EQ(got.valid, c.expected.valid);
  }
}

// cp in exactly `length` bytes, overlong when it would fit in fewer.
std::string_view encode(char32_t cp, std::size_t length, char (&buffer)[4]) {
  static constexpr unsigned char kLeadMarks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i) {
    buffer[i] = static_cast<char>(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  buffer[0] = static_cast<char>(kLeadMarks[length] | cp);
  return {buffer, length};
}

std::size_t shortest_length(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

// Every value that fits in four bytes, in its shortest form and in each longer
// (overlong) one: only the shortest form of a non-surrogate up to U+10FFFF is
// valid, and it decodes to the value.
TEST(Utf8Decode, EveryEncodingOfEveryValue) {
  char buffer[4];
  for (char32_t cp = 0; cp < 0x200000; ++cp) {
    const bool is_scalar = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    for (std::size_t length = shortest_length(cp); length <= 4; ++length) {
      const std::string_view bytes = encode(cp, length, buffer);
      const bool expect_valid = is_scalar && length == shortest_length(cp);
      const DecodedChar got = decode_utf8_char(bytes, 0);
      ASSERT_EQ(got.valid, expect_valid) << std::hex << std::uint32_t{cp} << " in " << length;
      ASSERT_EQ(is_valid_utf8(bytes), expect_valid)
          << std::hex << std::uint32_t{cp} << " in " << length;
      if (expect_valid) {
        ASSERT_EQ(got.code_point, cp);
        ASSERT_EQ(got.length, length);
      } else {
        ASSERT_LT(got.length, length) << std::hex << std::uint32_t{cp} << " in " << length;
      }
    }
  }
}

TEST(Utf8Decode, StopsAtTheEndOfTheView) {
  // The byte after the view would complete the character; it must not be read.
  const std::string buffer = "\xE2\x82\xAC";
  const std::string_view cut(buffer.data(), 2);
  const DecodedChar got = decode_utf8_char(cut, 0);
  EXPECT_FALSE(got.valid);
  EXPECT_EQ(got.length, 2u);
  EXPECT_FALSE(is_valid_utf8(cut));
  EXPECT_EQ(utf8_lossy(cut), kReplacementCharUtf8);
}

}  // namespace
}  // namespace tarn
