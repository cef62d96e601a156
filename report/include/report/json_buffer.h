// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A growable byte buffer for the JSON text. Its growth rule is fixed (start
// at 128 bytes, then the larger of twice the room and the length needed) so
// that a large report costs a logarithmic number of copies.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tarn {

class JsonBuffer {
 public:
  static constexpr std::size_t kInitialCapacity = 128;

  JsonBuffer();

  // Running out of memory stops the process; there is no other failure.
  void append(std::string_view piece);
  void append(char byte);

  std::string_view view() const { return std::string_view(data_.get(), size_); }
  std::size_t capacity() const { return capacity_; }

 private:
  // Moves the text to a block of at least `needed` bytes, by the growth rule.
  void grow(std::size_t needed);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tarn
