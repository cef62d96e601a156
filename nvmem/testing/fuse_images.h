// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Fuse images for the C++ tests of every folder, each with the five values
// it decodes to: the banks of testing/fuse-banks.txt (bytes and values, in
// the header made from that table), under the names the tests use; and image
// B's whole report in every layout, which the report, command and end-to-end
// tests share. The other images' reports are written out with the end-to-end
// tests, the only ones that print them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fuse_banks.h"
#include "nvmem/fuse_image.h"

namespace tarn::testing {

inline FuseImage image_of(const banks::Bank& bank) {
  FuseImage image{};
  std::copy(bank.bytes.begin(), bank.bytes.end(), image.bytes.begin());
  return image;
}

inline void put(FuseImage& image, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) image.bytes[offset++] = byte;
}

// Every byte equal to its offset (bank "counting").
inline FuseImage image_a() { return image_of(banks::kCounting); }

// All zero but for a typical set of identity fields (bank "typical").
inline FuseImage image_b() { return image_of(banks::kTypical); }

// A bank with every fuse burnt: every byte 0xFF (bank "all-burnt").
inline FuseImage image_all_burnt() { return image_of(banks::kAllBurnt); }

// A bank with no fuse burnt: every byte zero (bank "unburnt").
inline FuseImage image_unburnt() { return image_of(banks::kUnburnt); }

// The five values of one image, in the default field order.
struct FieldValues {
  std::string cpu_id, reg_id, hw_variant, serial_num, mac_addr;
};

inline FieldValues values_of(const banks::Bank& bank) {
  return {std::string(bank.cpu_id), std::string(bank.reg_id), std::string(bank.hw_variant),
          std::string(bank.serial_num), std::string(bank.mac_addr)};
}

inline const FieldValues kValuesA = values_of(banks::kCounting);
inline const FieldValues kValuesB = values_of(banks::kTypical);
inline const FieldValues kValuesAllBurnt = values_of(banks::kAllBurnt);
inline const FieldValues kValuesUnburnt = values_of(banks::kUnburnt);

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
