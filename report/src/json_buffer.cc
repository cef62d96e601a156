// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/json_buffer.h"

#include <algorithm>
#include <cstring>

namespace tarn {

JsonBuffer::JsonBuffer() : data_(new char[kInitialCapacity]), capacity_(kInitialCapacity) {}

// Growing is rare, so it has a function of its own, which leaves the common
// path of append() a handful of instructions.
void JsonBuffer::grow(std::size_t needed) {
  const std::size_t grown = std::max(capacity_ * 2, needed);
  std::unique_ptr<char[]> larger(new char[grown]);
  std::memcpy(larger.get(), data_.get(), size_);
  data_ = std::move(larger);
  capacity_ = grown;
}

void JsonBuffer::append(std::string_view piece) {
  if (capacity_ - size_ < piece.size()) grow(size_ + piece.size());
  if (!piece.empty()) std::memcpy(data_.get() + size_, piece.data(), piece.size());
  size_ += piece.size();
}

void JsonBuffer::append(char byte) {
  if (size_ == capacity_) grow(size_ + 1);
  data_[size_++] = byte;
}

}  // namespace tarn
