// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The board's-own rule: where each field lies in the fuse image, which of
// its printed values are blank or read-locked, and on which chips it is the
// board's own. All of it comes from the one field table, nvmem/fields.txt,
// which the shell rule of the integrations comes from too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "nvmem/field.h"

namespace tarn {

struct FieldPlace {
  std::size_t offset;  // of the first byte in the fuse image
  std::size_t bytes;
};

struct FieldForms {
  std::span<const std::string_view> read_locked;  // '?' is any one character
  std::string_view unburnt;                       // every byte 0x00
  std::string_view all_burnt;                     // every byte 0xFF
};

// What a chip's unique ID, and so the machine ID, is taken from.
enum class IdSource : std::uint8_t { none, cpu_id, chip_uid };

struct ChipEntry {
  std::string_view soc_id;  // the kernel's name, as in soc0/soc_id
  unsigned own_fields;      // field_bit() of each field that is the board's own
  IdSource machine_id_from;
};

constexpr unsigned field_bit(Field field) { return 1U << static_cast<unsigned>(field); }

const FieldPlace& field_place(Field field);
const FieldForms& field_forms(Field field);

// The table's entry for the chip named exactly `soc_id` (no line end), or
// nullptr for a name the table does not know.
const ChipEntry* find_chip(std::string_view soc_id);

constexpr bool chip_keeps(const ChipEntry& chip, Field field) {
  return (chip.own_fields & field_bit(field)) != 0;
}

enum class ValueForm : std::uint8_t { plain, read_locked, unburnt, all_burnt };

// Which form `printed`, a value as tarn-info prints `field`, has. A value
// that is neither read-locked nor blank is plain.
ValueForm value_form(Field field, std::string_view printed);

}  // namespace tarn
