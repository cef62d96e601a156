// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The inverse of the diagnostics' quoted form, written from its escape rules:
// \0 \t \n \r \" \\ and \u{hex} with lowercase digits and no leading zero.
// Anything else (a raw quote or line break inside, an unknown escape, a
// \u{...} that is not a scalar value) makes the text not a quoted form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strict_utf8.h"

namespace tarn::fuzz {

struct Unquoted {
  std::string text;
  std::vector<char32_t> unicode_escapes;  // the code points written as \u{...}
  std::vector<char32_t> raw_code_points;  // the characters standing as themselves
};

inline std::optional<Unquoted> unquote(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  Unquoted result;
  for (std::size_t pos = 0; pos < body.size();) {
    const char c = body[pos];
    if (c == '"' || c == '\n' || c == '\r') return std::nullopt;
    if (c != '\\') {
      const auto scalar = read_scalar(body, pos);
      if (!scalar) return std::nullopt;
      result.text.append(body.substr(pos, scalar->length));
      result.raw_code_points.push_back(scalar->code_point);
      pos += scalar->length;
      continue;
    }
    if (++pos >= body.size()) return std::nullopt;
    switch (body[pos++]) {
      case '0':
        result.text += '\0';
        continue;
      case 't':
        result.text += '\t';
        continue;
      case 'n':
        result.text += '\n';
        continue;
      case 'r':
        result.text += '\r';
        continue;
      case '"':
        result.text += '"';
        continue;
      case '\\':
        result.text += '\\';
        continue;
      case 'u':
        break;
      default:
        return std::nullopt;
    }
    if (pos >= body.size() || body[pos++] != '{') return std::nullopt;
    const std::size_t digits_start = pos;
    char32_t cp = 0;
    while (pos < body.size() && body[pos] != '}') {
      const char d = body[pos++];
      if (pos - digits_start > 6) return std::nullopt;
      if (d >= '0' && d <= '9') {
        cp = (cp << 4) | static_cast<char32_t>(d - '0');
      } else if (d >= 'a' && d <= 'f') {
        cp = (cp << 4) | static_cast<char32_t>(d - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    const std::size_t digits = pos - digits_start;
    if (pos >= body.size() || digits == 0) return std::nullopt;
    if (digits > 1 && body[digits_start] == '0') return std::nullopt;
    ++pos;  // the closing brace
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    append_utf8(result.text, cp);
    result.unicode_escapes.push_back(cp);
  }
  return result;
}

}  // namespace tarn::fuzz
