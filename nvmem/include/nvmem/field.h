// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The five identity fields. Each field's word is both its command-line
// selector and its key in the report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

enum class Field : std::uint8_t { cpu_id, reg_id, hw_variant, serial_num, mac_addr };

struct FieldEntry {
  Field field;
  std::string_view word;
};

// Every field once, with its word, in the order of a report when no field is
// selected. The one list of fields: the default order and the words come
// from here.
inline constexpr FieldEntry kFieldTable[] = {
    {Field::cpu_id, "cpu_id"},         {Field::reg_id, "reg_id"},
    {Field::hw_variant, "hw_variant"}, {Field::serial_num, "serial_num"},
    {Field::mac_addr, "mac_addr"},
};

inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::mac_addr) + 1;
static_assert(std::size(kFieldTable) == kFieldCount, "every field needs its entry");

// field_word() indexes the table by the enumeration's value.
constexpr bool field_table_in_enum_order() {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (static_cast<std::size_t>(kFieldTable[i].field) != i) return false;
  }
  return true;
}
static_assert(field_table_in_enum_order(), "the table lists the fields in enumeration order");

inline constexpr std::array<Field, kFieldCount> kDefaultFields = [] {
  std::array<Field, kFieldCount> fields{};
  for (std::size_t i = 0; i < kFieldCount; ++i) fields[i] = kFieldTable[i].field;
  return fields;
}();

constexpr std::string_view field_word(Field field) {
  return kFieldTable[static_cast<std::size_t>(field)].word;
}

// The field whose word is exactly `word`, byte for byte.
std::optional<Field> field_from_word(std::string_view word);

}  // namespace tarn
