// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/field.h"

namespace tarn {

std::optional<Field> field_from_word(std::string_view word) {
  for (const FieldEntry& entry : kFieldTable) {
    if (entry.word == word) return entry.field;
  }
  return std::nullopt;
}

}  // namespace tarn
