#include "report/append_json_string.h"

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

}  // namespace

void append_json_string(JsonBuffer& buffer, std::string_view text) {
  buffer.append('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char escape = kEscapes[byte];
    if (escape == 0) continue;
    buffer.append(text.substr(run_start, i - run_start));
    if (escape == 'u') {
      const char code[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      buffer.append(std::string_view(code, sizeof code));
    } else {
      const char code[] = {'\\', escape};
      buffer.append(std::string_view(code, sizeof code));
    }
    run_start = i + 1;
  }
  buffer.append(text.substr(run_start));
  buffer.append('"');
}

}  // namespace tarn
