// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A UTF-8 reader written apart from the product's, so a fuzz target can tell
// whether text is well formed without trusting the code under test. It
// decodes greedily and then rejects by code point range, where the product
// checks the second byte against a table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::fuzz {

struct ScalarAt {
  char32_t code_point;
  std::size_t length;
};

// The scalar value that starts at text[pos], or nothing when the bytes there
// are not a well-formed UTF-8 sequence.
inline std::optional<ScalarAt> read_scalar(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  char32_t cp = 0;
  if (first < 0x80) return ScalarAt{first, 1};
  if ((first & 0xE0) == 0xC0) {
    length = 2;
    cp = first & 0x1Fu;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    cp = first & 0x0Fu;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    cp = first & 0x07u;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  return ScalarAt{cp, length};
}

inline bool strict_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto scalar = read_scalar(text, pos);
    if (!scalar) return false;
    pos += scalar->length;
  }
  return true;
}

inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace tarn::fuzz
