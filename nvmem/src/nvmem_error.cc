// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/nvmem_error.h"

namespace tarn {

void NvmemError::describe(std::string& out) const {
  out += "ReadFile(";
  cause_.describe(out);
  out += ')';
}

}  // namespace tarn
