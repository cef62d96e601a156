// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Fuse images for tests, with well-known decodings.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "nvmem/fuse_image.h"

namespace tarn::testing {

// Every byte equal to its offset.
inline FuseImage image_a() {
  FuseImage image{};
  for (std::size_t i = 0; i < kFuseImageSize; ++i) image.bytes[i] = static_cast<std::uint8_t>(i);
  return image;
}

inline void put(FuseImage& image, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) image.bytes[offset++] = byte;
}

// All zero but for a typical set of identity fields.
inline FuseImage image_b() {
  FuseImage image{};
  put(image, 0x04, {0x01, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12});
  put(image, 0x88, {0x56, 0x34, 0x12, 0x00, 0x9A, 0x78, 0xFF, 0xFF});
  put(image, 0x98, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  put(image, 0xA0, {0x39, 0x30, 0x00, 0x00});
  put(image, 0xA6, {0x07, 0x00});
  return image;
}

// A fully burnt bank.
inline FuseImage image_c() {
  FuseImage image{};
  image.bytes.fill(0xFF);
  return image;
}

// An unburnt bank.
inline FuseImage image_d() { return FuseImage{}; }

inline std::string image_bytes(const FuseImage& image) {
  return std::string(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
}

}  // namespace tarn::testing
