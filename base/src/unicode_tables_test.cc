// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/unicode_tables.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {
namespace {

// Tests needs_unicode_escape twice: against a short list of chosen values, and against a table
// rebuilt from the Unicode data files. The rebuild starts with every code point escaped, lets
// UnicodeData.txt set each listed one by its category, then lets DerivedCoreProperties.txt force
// Grapheme_Extend ones back to escaped. The two passes share one vector indexed by code point, and
// the category pass must run first because it overwrites whatever it finds.
constexpr char32_t kMaxCodePoint = 0x10FFFF;

struct SpotCase {
  char32_t cp;
  bool expected;
};

// Also covers arguments above kMaxCodePoint, which the full comparison below never reaches.
TEST(NeedsUnicodeEscape, SpotChecks) {
  const SpotCase cases[] = {
      {0x0000, true},      // Cc
      {0x0020, true},      // Zs: quoting lets the space through before it asks
      {0x0041, false},     // Lu
      {0x007F, true},      // Cc
      {0x00A0, true},      // Zs
      {0x00AD, true},      // Cf
      {0x00E9, false},     // Ll
      {0x0301, true},      // Mn, Grapheme_Extend
      {0x0378, true},      // unassigned
      {0x200C, true},      // Cf and Grapheme_Extend
      {0x2028, true},      // Zl
      {0x2029, true},      // Zp
      {0x3000, true},      // Zs
      {0x4E00, false},     // inside a First/Last block
      {0xD800, true},      // Cs
      {0xE000, true},      // Co
      {0xFFFD, false},     // So
      {0xFFFF, true},      // noncharacter, unassigned
      {0x1F600, false},    // So
      {0x10FFFD, true},    // Co
      {0x10FFFF, true},    // unassigned
      {0x110000, true},    // not a code point
      {0xFFFFFFFF, true},  // not a code point
  };
  for (const SpotCase& c : cases) {
    // The conversion to an integer is needed to print the number: C++20 deletes operator<< for
    // char32_t on narrow streams.
    EXPECT_EQ(needs_unicode_escape(c.cp), c.expected) << std::hex << "U+" << std::uint32_t{c.cp};
  }
}

std::string data_path(const char* file) { return std::string(TARN_UNICODE_DATA_DIR) + "/" + file; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Trims first because from_chars does not skip leading blanks. Text with no hex digits leaves the
// value at 0.
char32_t parse_hex(std::string_view s) {
  s = trim(s);
  std::uint32_t value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value, 16);
  return value;
}

// Mn is not in the list, so U+0301 comes out false here and is escaped only through
// mark_grapheme_extend.
bool escaped_category(std::string_view category) {
  for (std::string_view c : {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}) {
    if (category == c) return true;
  }
  return false;
}

// Both ends are included, and last must be below escaped.size(), since operator[] does not check.
void mark(std::vector<bool>& escaped, char32_t first, char32_t last, bool value) {
  for (char32_t cp = first; cp <= last; ++cp) escaped[cp] = value;
}

// UnicodeData.txt: "code;name;category;...". Code points it leaves out are
// unassigned (Cn), so everything starts out escaped.
void mark_categories(std::ifstream& in, std::vector<bool>& escaped) {
  std::string line;
  char32_t block_first = 0;
  while (std::getline(in, line)) {
    const std::string_view view(line);
    const std::size_t first_semi = view.find(';');
    const std::size_t second_semi = view.find(';', first_semi + 1);
    const std::size_t third_semi = view.find(';', second_semi + 1);
    if (third_semi == std::string_view::npos) continue;
    const char32_t cp = parse_hex(view.substr(0, first_semi));
    const std::string_view name = view.substr(first_semi + 1, second_semi - first_semi - 1);
    const std::string_view category = view.substr(second_semi + 1, third_semi - second_semi - 1);
    if (name.ends_with(", First>")) {
      // A large block has only two rows, so the First row just remembers where it starts. With
      // 4E00 as First and 9FFF as Last, the Last row marks all of 4E00..9FFF with its own
      // category.
      block_first = cp;
    } else if (name.ends_with(", Last>")) {
      mark(escaped, block_first, cp, escaped_category(category));
    } else {
      mark(escaped, cp, cp, escaped_category(category));
    }
  }
}

// DerivedCoreProperties.txt: "first..last ; Property # comment".
void mark_grapheme_extend(std::ifstream& in, std::vector<bool>& escaped) {
  std::string line;
  while (std::getline(in, line)) {
    std::string_view view(line);
    // Cuts the comment off so that the property name can be compared whole; a line that is all
    // comment becomes empty and is skipped below.
    view = view.substr(0, view.find('#'));
    const std::size_t semi = view.find(';');
    if (semi == std::string_view::npos || trim(view.substr(semi + 1)) != "Grapheme_Extend") {
      continue;
    }
    const std::string_view codes = view.substr(0, semi);
    const std::size_t dots = codes.find("..");
    const char32_t first = parse_hex(codes.substr(0, dots));
    // "0300..036F" gives 0300 and 036F; a lone code point has no dots and is a range of one.
    const char32_t last =
        dots == std::string_view::npos ? first : parse_hex(codes.substr(dots + 2));
    // Only ever sets true, so a code point escaped by category stays escaped.
    mark(escaped, first, last, true);
  }
}

// Rebuilds the table from the data files and compares every code point.
TEST(NeedsUnicodeEscape, MatchesUnicodeDataForEveryCodePoint) {
  std::ifstream derived(data_path("DerivedCoreProperties.txt"));
  std::ifstream unicode_data(data_path("UnicodeData.txt"));
  if (!derived || !unicode_data) {
    GTEST_SKIP() << "no Unicode data files in " << TARN_UNICODE_DATA_DIR
                 << " (Debian package unicode-data)";
  }
  std::string version_line;
  std::getline(derived, version_line);
  // Another Unicode version assigns other code points, so its differences would not show an error
  // in the table.
  if (version_line != "# DerivedCoreProperties-15.0.0.txt") {
    GTEST_SKIP() << "the table is built from Unicode 15.0.0; " << TARN_UNICODE_DATA_DIR << " has \""
                 << version_line << "\"";
  }

  // One more than the highest code point, so that index 0x10FFFF exists.
  std::vector<bool> escaped(kMaxCodePoint + 1, true);
  mark_categories(unicode_data, escaped);
  mark_grapheme_extend(derived, escaped);

  int mismatches = 0;
  for (char32_t cp = 0; cp <= kMaxCodePoint; ++cp) {
    if (needs_unicode_escape(cp) == escaped[cp]) continue;
    // Reports the first ten in detail but keeps counting, so the final check shows the full total.
    if (++mismatches <= 10) {
      // The two answers differ here, so the negated rebuilt value is what needs_unicode_escape
      // returned.
      ADD_FAILURE() << std::hex << "U+" << std::uint32_t{cp} << ": the table says " << !escaped[cp];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tarn
