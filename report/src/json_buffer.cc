#include "report/json_buffer.h"

#include <algorithm>
#include <cstring>

namespace tarn {

JsonBuffer::JsonBuffer() : data_(new char[kInitialCapacity]), capacity_(kInitialCapacity) {}

void JsonBuffer::append(std::string_view piece) {
  if (capacity_ - size_ < piece.size()) {
    const std::size_t needed = size_ + piece.size();
    const std::size_t grown = std::max(capacity_ * 2, needed);
    std::unique_ptr<char[]> larger(new char[grown]);
    std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = grown;
  }
  if (!piece.empty()) std::memcpy(data_.get() + size_, piece.data(), piece.size());
  size_ += piece.size();
}

}  // namespace tarn
