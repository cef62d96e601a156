// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/field_rule.h"

#include <algorithm>
#include <iterator>

namespace tarn {
namespace field_table {
#include "field_table.inc"
// field_place and field_forms index these arrays by a field's numeric value, so rows must follow
// the enumerators' order; only their number is checked here.
static_assert(std::size(kPlaces) == kFieldCount && std::size(kForms) == kFieldCount,
              "the table has a line for every field");
}  // namespace field_table

namespace {

// A form's '?' matches any one character; every other character itself.
bool matches(std::string_view form, std::string_view text) {
  // The loop indexes text by the form's length, so unequal lengths must stop here; a cpu_id of
  // just "badabada" therefore matches no form.
  if (form.size() != text.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] != '?' && form[i] != text[i]) return false;
  }
  return true;
}

}  // namespace

const FieldPlace& field_place(Field field) {
  return field_table::kPlaces[static_cast<std::size_t>(field)];
}

const FieldForms& field_forms(Field field) {
  return field_table::kForms[static_cast<std::size_t>(field)];
}

// Compares the whole name exactly, so "i.mx6q" gives null. A found entry points into the static
// table and is not the caller's to free.
const ChipEntry* find_chip(std::string_view soc_id) {
  const auto* chip =
      std::find_if(std::begin(field_table::kChips), std::end(field_table::kChips),
                   [soc_id](const ChipEntry& entry) { return entry.soc_id == soc_id; });
  return chip == std::end(field_table::kChips) ? nullptr : chip;
}

ValueForm value_form(Field field, std::string_view printed) {
  const FieldForms& forms = field_forms(field);
  // One matching form is enough: "2a1f09c4badabada" counts as read-locked though its first half is
  // ordinary.
  if (std::any_of(forms.read_locked.begin(), forms.read_locked.end(),
                  [printed](std::string_view form) { return matches(form, printed); })) {
    return ValueForm::read_locked;
  }
  if (printed == forms.unburnt) return ValueForm::unburnt;
  if (printed == forms.all_burnt) return ValueForm::all_burnt;
  return ValueForm::plain;
}

}  // namespace tarn
