#pragma once

// Dynamic arrays with explicit lower and upper bounds, as the add-in's records use them.
// An array is either unallocated (no bounds at all) or holds the elements lo..hi.
// Every access outside the bounds, and asking an unallocated array for its bounds,
// fails with run-time error 9 "Subscript out of range".

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "basic/error.h"

namespace basic {

namespace detail {
inline std::size_t CheckedCount(std::int64_t lo, std::int64_t hi) {
  if (hi < lo) Raise(ErrorNumber::kSubscriptOutOfRange);
  return static_cast<std::size_t>(hi - lo + 1);
}

// Grows capacity geometrically so that resizing by one element at a time stays linear.
template <class T>
void GrowTo(std::vector<T>& v, std::size_t n) {
  try {
    if (n > v.capacity()) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
    v.resize(n);
  } catch (const std::bad_alloc&) {
    Raise(ErrorNumber::kOutOfMemory);
  } catch (const std::length_error&) {
    Raise(ErrorNumber::kOutOfMemory);
  }
}
// n default elements in v. A buffer of about the right size is reused, which spares a
// drive that re-creates its result table the page faults of a fresh allocation.
template <class T>
void Refill(std::vector<T>& v, std::size_t n) {
  try {
    if (v.capacity() >= n && v.capacity() / 2 <= n) {
      v.assign(n, T{});
    } else {
      std::vector<T> fresh(n);
      v.swap(fresh);
    }
  } catch (const std::bad_alloc&) {
    Raise(ErrorNumber::kOutOfMemory);
  } catch (const std::length_error&) {
    Raise(ErrorNumber::kOutOfMemory);
  }
}
}  // namespace detail

template <class T>
class Array {
 public:
  Array() = default;
  Array(std::int32_t lo, std::int32_t hi) { ReDim(lo, hi); }

  bool IsAllocated() const noexcept { return allocated_; }
  std::int32_t LBound() const {
    RequireAllocated();
    return lo_;
  }
  std::int32_t UBound() const {
    RequireAllocated();
    return static_cast<std::int32_t>(lo_ + static_cast<std::int64_t>(items_.size()) - 1);
  }
  std::size_t Count() const noexcept { return items_.size(); }

  // New bounds; every element is reset to its default value.
  void ReDim(std::int32_t lo, std::int32_t hi) {
    detail::Refill(items_, detail::CheckedCount(lo, hi));
    lo_ = lo;
    allocated_ = true;
  }

  // New upper bound keeping the elements; the lower bound cannot change.
  void ReDimPreserve(std::int32_t lo, std::int32_t hi) {
    if (!allocated_) return ReDim(lo, hi);
    if (lo != lo_) Raise(ErrorNumber::kSubscriptOutOfRange);
    detail::GrowTo(items_, detail::CheckedCount(lo, hi));
  }

  void Erase() noexcept {
    items_.clear();
    items_.shrink_to_fit();
    lo_ = 0;
    allocated_ = false;
  }

  T& operator()(std::int32_t i) { return items_[Offset(i)]; }
  const T& operator()(std::int32_t i) const { return items_[Offset(i)]; }

  std::span<T> Elements() noexcept { return items_; }
  std::span<const T> Elements() const noexcept { return items_; }
  auto begin() noexcept { return items_.begin(); }
  auto end() noexcept { return items_.end(); }
  auto begin() const noexcept { return items_.begin(); }
  auto end() const noexcept { return items_.end(); }

 private:
  void RequireAllocated() const {
    if (!allocated_) Raise(ErrorNumber::kSubscriptOutOfRange);
  }
  std::size_t Offset(std::int32_t i) const {
    const std::int64_t k = static_cast<std::int64_t>(i) - lo_;
    if (!allocated_ || k < 0 || k >= static_cast<std::int64_t>(items_.size())) {
      Raise(ErrorNumber::kSubscriptOutOfRange);
    }
    return static_cast<std::size_t>(k);
  }

  std::vector<T> items_;
  std::int32_t lo_ = 0;
  bool allocated_ = false;

 public:
  // Equal: both unallocated, or the same bounds and equal elements.
  friend bool operator==(const Array&, const Array&) = default;
};

// Two dimensions (lo1..hi1, lo2..hi2), stored as one contiguous block with the first
// index running fastest: all elements of one value of the second index lie side by side,
// and growing the last dimension appends at the end.
template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(std::int32_t lo1, std::int32_t hi1, std::int32_t lo2, std::int32_t hi2) {
    ReDim(lo1, hi1, lo2, hi2);
  }

  bool IsAllocated() const noexcept { return allocated_; }
  // Bounds of dimension 1 or 2; any other dimension fails with 9.
  std::int32_t LBound(int dimension = 1) const {
    RequireAllocated(dimension);
    return dimension == 1 ? lo1_ : lo2_;
  }
  std::int32_t UBound(int dimension = 1) const {
    RequireAllocated(dimension);
    return dimension == 1 ? static_cast<std::int32_t>(lo1_ + static_cast<std::int64_t>(n1_) - 1)
                          : static_cast<std::int32_t>(lo2_ + static_cast<std::int64_t>(n2_) - 1);
  }
  std::size_t Count() const noexcept { return items_.size(); }

  void ReDim(std::int32_t lo1, std::int32_t hi1, std::int32_t lo2, std::int32_t hi2) {
    const std::size_t n1 = detail::CheckedCount(lo1, hi1);
    const std::size_t n2 = detail::CheckedCount(lo2, hi2);
    if (n2 != 0 && n1 > std::numeric_limits<std::size_t>::max() / sizeof(T) / n2) {
      Raise(ErrorNumber::kOutOfMemory);
    }
    detail::Refill(items_, n1 * n2);
    lo1_ = lo1;
    lo2_ = lo2;
    n1_ = n1;
    n2_ = n2;
    allocated_ = true;
  }

  // Only the upper bound of the last dimension may change; the elements are kept.
  void ReDimPreserve(std::int32_t lo1, std::int32_t hi1, std::int32_t lo2, std::int32_t hi2) {
    if (!allocated_) return ReDim(lo1, hi1, lo2, hi2);
    const std::size_t n1 = detail::CheckedCount(lo1, hi1);
    const std::size_t n2 = detail::CheckedCount(lo2, hi2);
    if (lo1 != lo1_ || n1 != n1_ || lo2 != lo2_) Raise(ErrorNumber::kSubscriptOutOfRange);
    if (n1 > std::numeric_limits<std::size_t>::max() / sizeof(T) / n2) {
      Raise(ErrorNumber::kOutOfMemory);
    }
    detail::GrowTo(items_, n1 * n2);
    n2_ = n2;
  }

  void Erase() noexcept {
    items_.clear();
    items_.shrink_to_fit();
    lo1_ = lo2_ = 0;
    n1_ = n2_ = 0;
    allocated_ = false;
  }

  T& operator()(std::int32_t i, std::int32_t j) { return items_[Offset(i, j)]; }
  const T& operator()(std::int32_t i, std::int32_t j) const { return items_[Offset(i, j)]; }

  std::span<T> Elements() noexcept { return items_; }
  std::span<const T> Elements() const noexcept { return items_; }

 private:
  void RequireAllocated(int dimension) const {
    if (!allocated_ || dimension < 1 || dimension > 2) Raise(ErrorNumber::kSubscriptOutOfRange);
  }
  std::size_t Offset(std::int32_t i, std::int32_t j) const {
    const std::int64_t a = static_cast<std::int64_t>(i) - lo1_;
    const std::int64_t b = static_cast<std::int64_t>(j) - lo2_;
    if (!allocated_ || a < 0 || b < 0 || a >= static_cast<std::int64_t>(n1_) ||
        b >= static_cast<std::int64_t>(n2_)) {
      Raise(ErrorNumber::kSubscriptOutOfRange);
    }
    return static_cast<std::size_t>(b) * n1_ + static_cast<std::size_t>(a);
  }

  std::vector<T> items_;
  std::int32_t lo1_ = 0;
  std::int32_t lo2_ = 0;
  std::size_t n1_ = 0;
  std::size_t n2_ = 0;
  bool allocated_ = false;

 public:
  // Equal: both unallocated, or the same bounds and equal elements.
  friend bool operator==(const Array2&, const Array2&) = default;
};

}  // namespace basic
