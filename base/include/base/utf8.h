// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// UTF-8 checking, decoding and lossy repair, as strict as the Unicode standard:
// no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr std::string_view kReplacementCharUtf8 = "\xEF\xBF\xBD";

struct DecodedChar {
  // The character when valid; kReplacementChar when not.
  char32_t code_point;
  // Bytes taken from the input: the whole character when valid, else the
  // maximal subpart of the ill-formed sequence (at least 1). It is 0 only when
  // pos is at or past the end.
  std::size_t length;
  bool valid;
};

// Decodes the character that starts at bytes[pos]. Never reads outside bytes,
// so a sequence cut short by the end of the view is ill-formed.
DecodedChar decode_utf8_char(std::string_view bytes, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

// bytes with each maximal subpart of an ill-formed sequence replaced by one
// U+FFFD, the substitution the Unicode standard recommends. Valid input comes
// back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tarn
