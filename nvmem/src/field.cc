// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/field.h"

namespace tarn {
namespace {

constexpr std::string_view kWords[] = {"cpu_id", "reg_id", "hw_variant", "serial_num", "mac_addr"};

}  // namespace

std::string_view field_word(Field field) { return kWords[static_cast<unsigned>(field)]; }

std::optional<Field> field_from_word(std::string_view word) {
  for (const Field field : kDefaultFields) {
    if (field_word(field) == word) return field;
  }
  return std::nullopt;
}

}  // namespace tarn
