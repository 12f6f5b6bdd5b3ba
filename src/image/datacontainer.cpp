/*
 * Manages one owned heap block together with its capacity and the count of bytes in use. Fresh
 * space is filled with 0xFF in Clear and Grow, so a read between the length and the capacity
 * agrees with what At gives past the capacity. Push, Append and Store make room first, through
 * Grow or GrowToHold, then write, then raise the length. Growth replaces the block, so a pointer
 * taken from Data() before it is no longer valid.
 */
#include "image/datacontainer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace {

// The bytes come back uninitialised: each caller must fill or copy over the full capacity before
// anything reads them.
std::unique_ptr<std::uint8_t[]> Allocate(std::uint32_t capacity) {
  return std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
}

}  // namespace

DataContainer::DataContainer() : DataContainer(DefaultCapacity) {}

DataContainer::DataContainer(std::uint32_t capacity)
    : buffer_(Allocate(capacity)), capacity_(capacity) {
  Clear();
}

DataContainer::DataContainer(const std::uint8_t* bytes, std::uint32_t count)
    : buffer_(Allocate(count)), length_(count), capacity_(count) {
  std::copy_n(bytes, count, buffer_.get());
}

DataContainer::DataContainer(const DataContainer& other)
    : buffer_(Allocate(other.capacity_)), length_(other.length_), capacity_(other.capacity_) {
  // Copies up to the capacity, not the length, because operator[] can set bytes above the length
  // and At and Page read them.
  std::copy_n(other.buffer_.get(), capacity_, buffer_.get());
}

DataContainer& DataContainer::operator=(const DataContainer& other) {
  if (this != &other) {
    // The allocation happens in the temporary, so if it throws, this container keeps its old
    // contents.
    DataContainer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Zeroing both counts matches the null buffer left behind: At answers 0xFF without touching it,
// and a later Push finds length equal to capacity and allocates.
DataContainer::DataContainer(DataContainer&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

DataContainer& DataContainer::operator=(DataContainer&& other) noexcept {
  if (this != &other) {
    buffer_ = std::move(other.buffer_);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

DataContainer::~DataContainer() = default;

void DataContainer::Clear() {
  std::fill_n(buffer_.get(), capacity_, Erased);
  length_ = 0;
}

void DataContainer::Reset(std::uint32_t capacity) {
  // Release first, so that a large image is not held twice while the new one is made.
  buffer_.reset();
  // Both counts drop to 0 before the allocation, so a throw there leaves a valid empty container.
  capacity_ = 0;
  length_ = 0;
  buffer_ = Allocate(capacity);
  capacity_ = capacity;
  Clear();
}

void DataContainer::Grow(std::uint32_t count) {
  // Summed in 64 bits, since a 32-bit sum would wrap to a small capacity and pass the check.
  const std::uint64_t capacity = std::uint64_t{capacity_} + count;
  if (capacity > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  auto grown = Allocate(static_cast<std::uint32_t>(capacity));
  std::copy_n(buffer_.get(), capacity_, grown.get());
  std::fill_n(grown.get() + capacity_, count, Erased);
  buffer_ = std::move(grown);
  capacity_ = static_cast<std::uint32_t>(capacity);
}

void DataContainer::GrowToHold(std::uint64_t size) {
  if (size <= capacity_) {
    return;
  }
  // One growth by the sum of the steps ends at the same capacity as growing step by step,
  // without copying the whole buffer for each step.
  const std::uint64_t step = GrowthStep;
  // Rounds the missing bytes up to whole steps, counted from the present capacity: capacity 1024
  // and size 1500 lack 476, which gives 1024 and a new capacity of 2048.
  const std::uint64_t bytes = (size - capacity_ + step - 1) / step * step;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  Grow(static_cast<std::uint32_t>(bytes));
}

void DataContainer::Push(std::uint8_t byte) {
  if (length_ == capacity_) {
    Grow(GrowthStep);
  }
  buffer_[length_] = byte;
  ++length_;
}

void DataContainer::Append(const DataContainer& other) {
  const std::uint32_t count = other.length_;
  GrowToHold(std::uint64_t{length_} + count);
  // After growing, other.buffer_ is still valid: when other is this, it is the grown buffer.
  std::copy_n(other.buffer_.get(), count, buffer_.get() + length_);
  length_ += count;
}

void DataContainer::Store(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  const std::uint64_t end = offset + count;
  if (end > capacity_) GrowToHold(std::max<std::uint64_t>(end, std::uint64_t{capacity_} * 2));
  std::copy_n(bytes, count, buffer_.get() + offset);
  // A record stored below earlier ones must not shorten the length. The cast loses nothing, as end
  // is within the 32-bit capacity by now.
  length_ = std::max(length_, static_cast<std::uint32_t>(end));
}

DataContainer DataContainer::Page(std::int32_t index, std::int32_t size) const {
  if (size <= 0) {
    return DataContainer(std::uint32_t{0});
  }
  DataContainer page(static_cast<std::uint32_t>(size));
  page.length_ = page.capacity_;
  const std::int64_t start = std::int64_t{index} * size;
  const std::int64_t first = std::max<std::int64_t>(start, 0);
  // Clips the page to the buffer: index 1, size 256 and capacity 300 copy offsets 256 to 299, and
  // the other 212 bytes stay 0xFF.
  const std::int64_t last = std::min<std::int64_t>(start + size, capacity_);
  if (first < last) {
    std::copy(buffer_.get() + first, buffer_.get() + last, page.buffer_.get() + (first - start));
  }
  return page;
}

BlockChecksum DataContainer::Checksum() const { return BlockChecksum(buffer_.get(), length_); }

bool DataContainer::Differs(const DataContainer& other) const {
  // Only this container's length is walked, so the result is not symmetric: further data in the
  // other goes unnoticed, and an empty container never differs.
  for (std::uint32_t offset = 0; offset < length_; ++offset) {
    if (buffer_[offset] != other.At(offset)) {
      return true;
    }
  }
  return false;
}

void DataContainer::CopyTo(std::uint8_t* target) const {
  std::copy_n(buffer_.get(), length_, target);
}

std::uint8_t DataContainer::At(std::uint64_t offset) const {
  return offset < capacity_ ? buffer_[offset] : Erased;
}
