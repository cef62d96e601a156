// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// g++ always defines _GNU_SOURCE, and with it glibc's <string.h> declares the
// GNU strerror_r, which returns a pointer and may ignore the buffer. The XSI
// form fills the caller's buffer, which is what the message rules need, so
// this file asks for POSIX declarations before the first system header.
#undef _GNU_SOURCE
#ifndef _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 200809L
#endif
#include <string.h>  // NOLINT(modernize-deprecated-headers): feature macros above

#include <type_traits>
#include <utility>

#include "base/utf8.h"
#include "system_message.h"

namespace tarn {
namespace {

// The GNU form returns char*; only the XSI form returns int.
static_assert(std::is_same_v<decltype(strerror_r(0, std::declval<char*>(), 0)), int>,
              "the XSI strerror_r must be the one declared here");

constexpr std::size_t kMessageBufferSize = 128;

}  // namespace

std::string system_message(std::int32_t code) {
  char buffer[kMessageBufferSize] = {};
  // Its result is not needed: for an unknown number the XSI form still
  // writes a fallback text, and a too-small buffer leaves a truncated one.
  static_cast<void>(strerror_r(code, buffer, sizeof buffer));
  std::size_t length = 0;
  while (length < sizeof buffer - 1 && buffer[length] != '\0') ++length;
  return utf8_lossy(std::string_view(buffer, length));
}

}  // namespace tarn
