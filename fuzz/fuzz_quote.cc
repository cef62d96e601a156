// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The diagnostics' quoted form and the lossy UTF-8 repair on arbitrary bytes,
// checked against a UTF-8 reader and an unquoter written apart from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "base/unicode_tables.h"
#include "base/utf8.h"
#include "support/check.h"
#include "support/strict_utf8.h"
#include "support/unquote.h"

namespace {

using tarn::fuzz::strict_utf8;

// The characters quoting must not leave as themselves: ASCII controls, DEL,
// and beyond ASCII whatever the Unicode table marks.
bool must_be_escaped(char32_t cp) {
  if (cp < 0x80) return cp < 0x20 || cp == 0x7F || cp == '"' || cp == '\\';
  return tarn::needs_unicode_escape(cp);
}

bool has_short_escape(char32_t cp) {
  return cp == 0 || cp == '\t' || cp == '\n' || cp == '\r' || cp == '"' || cp == '\\';
}

void check_lossy(std::string_view input, bool valid) {
  const std::string lossy = tarn::utf8_lossy(input);
  FUZZ_CHECK(strict_utf8(lossy));
  if (valid) FUZZ_CHECK(lossy == input);
  FUZZ_CHECK(tarn::utf8_lossy(lossy) == lossy);
  // Each replacement stands for at least one input byte, and nothing else
  // changes length.
  FUZZ_CHECK(lossy.size() <= 3 * input.size());
}

void check_quoted(std::string_view input, bool valid) {
  std::string out = "prefix ";
  tarn::append_quoted(out, input);
  FUZZ_CHECK(std::string_view(out).starts_with("prefix "));
  const std::string_view quoted = std::string_view(out).substr(7);
  FUZZ_CHECK(tarn::is_valid_utf8(quoted));
  FUZZ_CHECK(strict_utf8(quoted));
  FUZZ_CHECK(quoted.find_first_of("\n\r") == std::string_view::npos);

  const auto unquoted = tarn::fuzz::unquote(quoted);
  FUZZ_CHECK(unquoted.has_value());
  // Ill-formed input comes back with the same U+FFFD substitution as the
  // lossy repair makes.
  FUZZ_CHECK(unquoted->text == (valid ? std::string(input) : tarn::utf8_lossy(input)));
  for (const char32_t cp : unquoted->unicode_escapes) {
    FUZZ_CHECK(must_be_escaped(cp) && !has_short_escape(cp));
  }
  for (const char32_t cp : unquoted->raw_code_points) FUZZ_CHECK(!must_be_escaped(cp));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool valid = tarn::is_valid_utf8(input);
  FUZZ_CHECK(valid == strict_utf8(input));
  check_lossy(input, valid);
  check_quoted(input, valid);
  return 0;
}
