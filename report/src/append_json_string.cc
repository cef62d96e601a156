// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/append_json_string.h"

#include <algorithm>
#include <array>

namespace tarn {
namespace {

// For each byte, the character that follows the backslash of its escape:
// 'u' for the six-character \u00XX form, 0 when the byte is copied.
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}

constexpr std::array<char, 256> kEscapes = make_escape_table();
constexpr char kHexDigits[] = "0123456789abcdef";

void append_escape(JsonBuffer& buffer, unsigned char byte) {
  const char escape = kEscapes[byte];
  if (escape == 'u') {
    const char code[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    buffer.append(std::string_view(code, sizeof code));
  } else {
    const char code[] = {'\\', escape};
    buffer.append(std::string_view(code, sizeof code));
  }
}

}  // namespace

void append_json_string(JsonBuffer& buffer, std::string_view text) {
  buffer.append('"');
  // Bytes without an escape are copied a run at a time.
  const auto needs_escape = [](char c) { return kEscapes[static_cast<unsigned char>(c)] != 0; };
  for (;;) {
    const auto next = std::find_if(text.begin(), text.end(), needs_escape);
    const auto run = static_cast<std::size_t>(next - text.begin());
    buffer.append(text.substr(0, run));
    if (next == text.end()) break;
    append_escape(buffer, static_cast<unsigned char>(*next));
    text.remove_prefix(run + 1);
  }
  buffer.append('"');
}

}  // namespace tarn
