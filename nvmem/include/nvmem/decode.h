// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Where the identity fields lie in the fuse image and how each is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "nvmem/field.h"
#include "nvmem/fuse_image.h"
#include "nvmem/nvmem_error.h"
#include "nvmem/report.h"

namespace tarn {

Result<std::string, NvmemError> decode_field(const FuseImage& image, Field field);

// One entry per element of `fields`, in order, repeats included. On the
// first failure no partial report is given back.
Result<Report, NvmemError> decode_report(const FuseImage& image, std::span<const Field> fields,
                                         bool values_only);

}  // namespace tarn
