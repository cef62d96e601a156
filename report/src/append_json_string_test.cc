// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/append_json_string.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

// Returns a copy because the view points into the local buffer, which is gone after the return.
std::string json_string(std::string_view text) {
  JsonBuffer buffer;
  append_json_string(buffer, text);
  return std::string(buffer.view());
}

TEST(AppendJsonString, EscapesOnlyControlsQuoteAndBackslash) {
  // The NUL case gives its length explicitly; a view made from the bare literal would end at the
  // NUL and be empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", R"("")"},
      {"0007", R"("0007")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\0", 1), R"("\u0000")"},
      {"\x0b\x1b\x1f", R"("\u000b\u001b\u001f")"},
      {"/\x7f", "\"/\x7f\""},
      {"\xc3\xa9\xe2\x82\xac", "\"\xc3\xa9\xe2\x82\xac\""},  // U+00E9, U+20AC copied
      {"\xff", "\"\xff\""},                                  // not UTF-8: copied as it is
      {"a\"b\\c\td\ne\x1b/\x7f\xc3\xa9", "\"a\\\"b\\\\c\\td\\ne\\u001b/\x7f\xc3\xa9\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(json_string(text), json);
}

// Goes through all 32 values below 0x20, so a control byte missing from the escape table would
// show up as a three-character result.
TEST(AppendJsonString, EveryControlByteUsesTheShortOrSixCharacterForm) {
  for (int byte = 0; byte < 0x20; ++byte) {
    const std::string json = json_string(std::string(1, static_cast<char>(byte)));
    const bool short_form =
        byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
    // Both sizes include the two quotes: 2 + 2 for a newline, 2 + 6 for 0x1b.
    EXPECT_EQ(json.size(), short_form ? 4u : 8u) << byte;
    if (!short_form) {
      static constexpr char kHex[] = "0123456789abcdef";
      EXPECT_EQ(json, std::string("\"\\u00") + kHex[byte >> 4] + kHex[byte & 0xF] + "\"");
    }
  }
}

TEST(JsonBuffer, GrowsToTwiceItsRoomOrWhatIsNeeded) {
  JsonBuffer buffer;
  EXPECT_EQ(buffer.capacity(), 128u);
  buffer.append(std::string(128, 'a'));
  EXPECT_EQ(buffer.capacity(), 128u);  // an exact fit does not grow
  buffer.append('b');
  EXPECT_EQ(buffer.capacity(), 256u);
  // The text needs 129 + 1000 = 1129 bytes, and doubling 256 gives only 512.
  buffer.append(std::string(1000, 'c'));
  EXPECT_EQ(buffer.capacity(), 1129u);  // more than twice: just what is needed
  // Now 1130 bytes are needed and doubling 1129 gives 2258, so doubling wins.
  buffer.append('d');
  EXPECT_EQ(buffer.capacity(), 2258u);
  EXPECT_EQ(buffer.view().size(), 1130u);
  // The buffer has grown three times by now; the text must have survived each move in order.
  EXPECT_EQ(buffer.view(), std::string(128, 'a') + "b" + std::string(1000, 'c') + "d");
}

}  // namespace
}  // namespace tarn
