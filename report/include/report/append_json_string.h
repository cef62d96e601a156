// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "report/json_buffer.h"

namespace tarn {

// Appends `text` as a JSON string. Only control bytes, the double quote and
// the backslash are escaped; "/" , DEL and bytes of multi-byte characters
// are copied, so UTF-8 text stays UTF-8.
void append_json_string(JsonBuffer& buffer, std::string_view text);

}  // namespace tarn
