// Decimal numbers as the diagnostic line writes them: digits only, a leading
// "-" for a negative number, no "+", no leading zeros, no grouping.
#pragma once

#include <cstdint>
#include <string>

namespace tarn {

void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);

}  // namespace tarn
