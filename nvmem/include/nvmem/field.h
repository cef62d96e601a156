// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The five identity fields. Each field's word is both its command-line
// selector and its key in the report.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

enum class Field : std::uint8_t { cpu_id, reg_id, hw_variant, serial_num, mac_addr };

// The order of a report when no field is selected.
inline constexpr std::array<Field, 5> kDefaultFields = {
    Field::cpu_id, Field::reg_id, Field::hw_variant, Field::serial_num, Field::mac_addr};

std::string_view field_word(Field field);

// The field whose word is exactly `word`, byte for byte.
std::optional<Field> field_from_word(std::string_view word);

}  // namespace tarn
