// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Where the identity fields lie in the fuse image and how each is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "nvmem/field.h"
#include "nvmem/fuse_image.h"
#include "nvmem/report.h"

namespace tarn {

// The field's value text. Every group is cut at a fixed offset of the
// 256-byte image, so decoding cannot fail.
std::string decode_field(const FuseImage& image, Field field);

// The identity: one entry per element of `fields`, in order, repeats
// included. How it is printed is the report writer's (write_report's Layout).
Report decode_report(const FuseImage& image, std::span<const Field> fields);

}  // namespace tarn
