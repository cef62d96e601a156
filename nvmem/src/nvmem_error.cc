// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/nvmem_error.h"

namespace tarn {

void TryFromSliceError::describe(std::string& out) const { out += "TryFromSliceError(())"; }

void NvmemError::describe(std::string& out) const {
  if (const auto* io = std::get_if<IoError>(&cause_)) {
    out += "ReadFile(";
    io->describe(out);
  } else {
    out += "DecodeBytes(";
    // The variant has just two alternatives, so with IoError ruled out this get_if finds the
    // TryFromSliceError, and its pointer is used without a check.
    std::get_if<TryFromSliceError>(&cause_)->describe(out);
  }
  out += ')';
}

}  // namespace tarn
