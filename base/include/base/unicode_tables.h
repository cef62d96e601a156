// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Character properties from the Unicode Character Database that the quoted
// form of a text needs. The table behind them is generated; see
// base/tools/gen_unicode_tables.py.
#pragma once

namespace tarn {

// True for the code points that quoting shows as a \u{...} escape rather than
// as themselves: those with the Grapheme_Extend property (they would merge
// into the character before them) and those of general category Cc, Cf, Cs,
// Co, Cn, Zl, Zp or Zs (invisible, unassigned or not text). ASCII is included
// as the data says (U+0020 is Zs), since quoting decides ASCII on its own.
// Anything above U+10FFFF is not a code point and is true as well.
bool needs_unicode_escape(char32_t cp);

}  // namespace tarn
