// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The quoted form in which diagnostics show text that came from outside (file
// names, strings read from the fuses): printable, on one line, and telling
// apart characters that would otherwise look alike or vanish.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// Appends text to out between double quotes. Tab, line feed, carriage return,
// NUL, the double quote and the backslash get their backslash escapes; other
// controls, invisible or unassigned characters and combining marks
// (Grapheme_Extend) become \u{hex}. Ill-formed UTF-8 is written as U+FFFD, so
// what is appended is always valid UTF-8 and never holds a raw line break.
void append_quoted(std::string& out, std::string_view text);

}  // namespace tarn
