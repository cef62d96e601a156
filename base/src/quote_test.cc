// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tarn {
namespace {

using namespace std::string_view_literals;

// Checks the quoted form in three ways: a table of inputs with their exact output, two appends to
// one string, and a sweep over every pair of bytes that tests general properties instead of exact
// text. This helper starts from an empty string, so its result is the quoted form alone.
std::string quote_of(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

// Both texts are views, not C strings, because an input may contain a NUL byte; name only labels a
// failure.
struct QuoteCase {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

// The sv suffix keeps the literal's length: without it "\0" would become an empty view. Raw
// strings spell out expected backslash escapes, while ordinary literals give expected bytes. In
// the mixed row the literals are split after \xA0 and \xFF because a hex escape takes every hex
// digit that follows, so "\xFFend" would swallow the e. E2 82 before a line feed is one cut-off
// sequence and gives one U+FFFD, but the surrogate ED A0 80 gives three.
const QuoteCase kQuoteCases[] = {
    {"empty", ""sv, R"("")"sv},
    {"nul", "\0"sv, R"("\0")"sv},
    {"tab", "\t"sv, R"("\t")"sv},
    {"line feed", "\n"sv, R"("\n")"sv},
    {"carriage return", "\r"sv, R"("\r")"sv},
    {"double quote", "\""sv, R"("\"")"sv},
    {"backslash", "\\"sv, R"("\\")"sv},
    {"single quote", "'"sv, R"("'")"sv},
    {"backtick", "`"sv, R"("`")"sv},
    {"space", " "sv, R"(" ")"sv},
    {"printable ascii", "a~Z{}"sv, R"("a~Z{}")"sv},
    {"control", "\x01"sv, R"("\u{1}")"sv},
    {"escape", "\x1B"sv, R"("\u{1b}")"sv},
    {"unit separator", "\x1F"sv, R"("\u{1f}")"sv},
    {"delete", "\x7F"sv, R"("\u{7f}")"sv},
    {"C1 control", "\xC2\x85"sv, R"("\u{85}")"sv},
    {"no-break space", "\xC2\xA0"sv, R"("\u{a0}")"sv},
    {"soft hyphen", "\xC2\xAD"sv, R"("\u{ad}")"sv},
    {"e acute", "\xC3\xA9"sv, "\"\xC3\xA9\""sv},
    {"combining acute", "e\xCC\x81"sv, R"("e\u{301}")"sv},
    {"line separator", "\xE2\x80\xA8"sv, R"("\u{2028}")"sv},
    {"paragraph separator", "\xE2\x80\xA9"sv, R"("\u{2029}")"sv},
    {"ideographic space", "\xE3\x80\x80"sv, R"("\u{3000}")"sv},
    {"private use", "\xEE\x80\x80"sv, R"("\u{e000}")"sv},
    {"byte order mark", "\xEF\xBB\xBF"sv, R"("\u{feff}")"sv},
    {"replacement character", "\xEF\xBF\xBD"sv, "\"\xEF\xBF\xBD\""sv},
    {"emoji", "\xF0\x9F\x98\x80"sv, "\"\xF0\x9F\x98\x80\""sv},
    {"unassigned", "\xCD\xB8"sv, R"("\u{378}")"sv},
    {"unassigned plane 16 end", "\xF4\x8F\xBF\xBF"sv, R"("\u{10ffff}")"sv},
    {"lone continuation", "\x80"sv, "\"\xEF\xBF\xBD\""sv},
    {"FF FE", "\xFF\xFE"sv, "\"\xEF\xBF\xBD\xEF\xBF\xBD\""sv},
    {"truncated before line feed", "\xE2\x82\n"sv, "\"\xEF\xBF\xBD\\n\""sv},
    {"encoded surrogate", "\xED\xA0\x80"sv, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""sv},
    {"mixed runs",
     "id=\"x\xC3\xA9\"\tn\xC2\xA0"
     "1\xFF"
     "end"sv,
     "\"id=\\\"x\xC3\xA9\\\"\\tn\\u{a0}1\xEF\xBF\xBD"
     "end\""sv},
};

TEST(AppendQuoted, WritesEachCharacterAsItsRowSays) {
  for (const QuoteCase& c : kQuoteCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quote_of(c.input), c.expected);
  }
}

TEST(AppendQuoted, AppendsAfterWhatIsThere) {
  std::string out = "name: ";
  append_quoted(out, "a\tb");
  append_quoted(out, "");
  // The empty second text still adds its pair of quotes, hence three in a row at the end.
  EXPECT_EQ(out, R"(name: "a\tb""")");
}

// Whatever the bytes, the result is one line of valid UTF-8 between quotes.
TEST(AppendQuoted, EveryTwoByteInputGivesOneValidLine) {
  std::string input(2, '\0');
  // All 65536 pairs are tried, which covers lone continuation bytes, cut-off sequences and
  // complete two-byte characters.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      input[0] = static_cast<char>(a);
      input[1] = static_cast<char>(b);
      const std::string out = quote_of(input);
      // ASSERT ends the test at the first bad pair, so one defect does not produce thousands of
      // reports.
      ASSERT_TRUE(is_valid_utf8(out)) << a << " " << b;
      ASSERT_EQ(out.find_first_of("\n\r"), std::string::npos) << a << " " << b;
      // Two quotes plus at least two bytes of content: "ab" gives exactly 4, and so does a
      // printable two-byte character such as C3 A9.
      ASSERT_GE(out.size(), 4u);
      ASSERT_EQ(out.front(), '"');
      ASSERT_EQ(out.back(), '"');
    }
  }
}

}  // namespace
}  // namespace tarn
