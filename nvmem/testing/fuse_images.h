// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Fuse images for the C++ tests of every folder, each with the five values
// it decodes to, and image B's whole report in every layout, which the
// report, command and end-to-end tests share. The other images' reports are
// written out with the end-to-end tests, the only ones that print them.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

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

// A bank with every fuse burnt: every byte 0xFF.
inline FuseImage image_all_burnt() {
  FuseImage image{};
  image.bytes.fill(0xFF);
  return image;
}

// A bank with no fuse burnt: every byte zero.
inline FuseImage image_unburnt() { return FuseImage{}; }

// The five values of one image, in the default field order.
struct FieldValues {
  std::string cpu_id, reg_id, hw_variant, serial_num, mac_addr;
};

inline const FieldValues kValuesA = {"070605040b0a0908", "9b9a99989f9e9d9c", "42918", "2745344416",
                                     "8b:8a:89:88:8d:8c"};
inline const FieldValues kValuesB = {"0000000112345678", "00000000ffffffff", "0007", "0000012345",
                                     "00:12:34:56:78:9a"};
inline const FieldValues kValuesAllBurnt = {"ffffffffffffffff", "ffffffffffffffff", "65535",
                                            "4294967295", "ff:ff:ff:ff:ff:ff"};
inline const FieldValues kValuesUnburnt = {"0000000000000000", "0000000000000000", "0000",
                                           "0000000000", "00:00:00:00:00:00"};

// Image B's report as the tool prints it, final line end included.
inline const std::string kImageBText =
    "cpu_id: 0000000112345678\n"
    "reg_id: 00000000ffffffff\n"
    "hw_variant: 0007\n"
    "serial_num: 0000012345\n"
    "mac_addr: 00:12:34:56:78:9a\n";
inline const std::string kImageBPlain =
    "0000000112345678\n00000000ffffffff\n0007\n0000012345\n00:12:34:56:78:9a\n";
inline const std::string kImageBJsonObject =
    "{\n"
    "  \"cpu_id\": \"0000000112345678\",\n"
    "  \"reg_id\": \"00000000ffffffff\",\n"
    "  \"hw_variant\": \"0007\",\n"
    "  \"serial_num\": \"0000012345\",\n"
    "  \"mac_addr\": \"00:12:34:56:78:9a\"\n"
    "}\n";
inline const std::string kImageBJsonArray =
    "[\n"
    "  \"0000000112345678\",\n"
    "  \"00000000ffffffff\",\n"
    "  \"0007\",\n"
    "  \"0000012345\",\n"
    "  \"00:12:34:56:78:9a\"\n"
    "]\n";

inline std::string image_bytes(const FuseImage& image) {
  return std::string(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
}

}  // namespace tarn::testing
