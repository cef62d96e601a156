// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Interrupted system calls are repeated, never reported: a signal arriving
// mid-call says nothing about the file or the descriptor.
#pragma once

#include <cerrno>
#include <utility>

namespace tarn {

// Calls `call` until it gives something other than `failed` or fails with
// an error other than EINTR, and returns its last result (errno as it left
// it). `failed` is the call's failure value: -1 for most, nullptr for getcwd.
template <class Call, class Value>
auto retry_after_signal(const Value& failed, Call&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result != failed || errno != EINTR) return result;
  }
}

}  // namespace tarn
