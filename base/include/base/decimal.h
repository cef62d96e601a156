// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Decimal numbers: digits only, a leading "-" for a negative number, no "+",
// no grouping, and leading zeros only to fill `min_digits`; a longer number
// is written in full, never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn {

void append_unsigned(std::string& out, std::uint64_t value, std::size_t min_digits = 1);
void append_signed(std::string& out, std::int64_t value);

}  // namespace tarn
