// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/quote.h"

#include <cstddef>

#include "base/unicode_tables.h"
#include "base/utf8.h"

namespace tarn {
namespace {

bool stands_as_itself(char32_t cp) {
  // ASCII is settled here: the table would escape the space, and has no say
  // over the quote and the backslash.
  if (cp < 0x80) return cp >= 0x20 && cp != 0x7F && cp != '"' && cp != '\\';
  return !needs_unicode_escape(cp);
}

void append_unicode_escape(std::string& out, char32_t cp) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = kHexDigits[cp & 0xFu];
    cp >>= 4;
  } while (cp != 0);
  out.append("\\u{");
  while (count > 0) out.push_back(digits[--count]);
  out.push_back('}');
}

// The backslash-and-letter escapes; empty for characters written as \u{...}.
std::string_view short_escape(char32_t cp) {
  switch (cp) {
    case 0x00:
      return "\\0";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    default:
      return {};
  }
}

void append_escape(std::string& out, char32_t cp) {
  const std::string_view escape = short_escape(cp);
  if (escape.empty()) {
    append_unicode_escape(out, cp);
  } else {
    out.append(escape);
  }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  // Characters that stand as themselves are copied a run at a time.
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedChar c = decode_utf8_char(text, pos);
    if (c.valid && stands_as_itself(c.code_point)) {
      pos += c.length;
      continue;
    }
    out.append(text.substr(run_start, pos - run_start));
    if (c.valid) {
      append_escape(out, c.code_point);
    } else {
      out.append(kReplacementCharUtf8);
    }
    pos += c.length;
    run_start = pos;
  }
  out.append(text.substr(run_start));
  out.push_back('"');
}

}  // namespace tarn
