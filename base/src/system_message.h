// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The operating system's text for an error number.
#pragma once

#include <cstdint>
#include <string>

namespace tarn {

// Fetched fresh on every call with the reentrant, XSI-form strerror_r into a
// zeroed 128-byte buffer; bytes that are not valid UTF-8 become U+FFFD.
std::string system_message(std::int32_t code);

}  // namespace tarn
