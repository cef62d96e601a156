// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/decimal.h"

namespace tarn {

void append_unsigned(std::string& out, std::uint64_t value, std::size_t min_digits) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (min_digits > count) out.append(min_digits - count, '0');
  while (count > 0) out += digits[--count];
}

void append_signed(std::string& out, std::int64_t value) {
  if (value < 0) {
    out += '-';
    // Negated in unsigned arithmetic so the most negative value is safe.
    append_unsigned(out, 0 - static_cast<std::uint64_t>(value));
  } else {
    append_unsigned(out, static_cast<std::uint64_t>(value));
  }
}

}  // namespace tarn
