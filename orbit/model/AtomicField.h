#pragma once
// Scalars that one queue writes and others read one at a time: every load and store is whole.
// Copying takes the current value, so records holding these stay copyable.

#include <QString>

#include <atomic>
#include <mutex>

namespace zm {

template <typename T>
class Atomic {
 public:
  Atomic(T value = T{}) noexcept : value_(value) {}  // NOLINT: implicit on purpose
  Atomic(const Atomic& other) noexcept : value_(other.load()) {}
  Atomic& operator=(const Atomic& other) noexcept {
    store(other.load());
    return *this;
  }
  Atomic& operator=(T value) noexcept {
    store(value);
    return *this;
  }
  operator T() const noexcept { return load(); }  // NOLINT
  T load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

// A scalar that everyone may read but only its owner class writes (values derived together).
template <typename T, typename Owner>
class OwnedAtomic {
 public:
  OwnedAtomic(T value = T{}) noexcept : value_(value) {}  // NOLINT
  operator T() const noexcept { return value_.load(std::memory_order_relaxed); }  // NOLINT
  T load() const noexcept { return value_.load(std::memory_order_relaxed); }

 private:
  friend Owner;
  void store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }
  std::atomic<T> value_;
};

// A text read from several queues; each read returns a copy.
class LockedText {
 public:
  LockedText() = default;
  LockedText(const QString& text) : text_(text) {}  // NOLINT
  LockedText(const LockedText& other) : text_(other.get()) {}
  LockedText& operator=(const LockedText& other) {
    set(other.get());
    return *this;
  }
  LockedText& operator=(const QString& text) {
    set(text);
    return *this;
  }
  QString get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }
  operator QString() const { return get(); }  // NOLINT
  void set(const QString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
  }

 private:
  mutable std::mutex mutex_;
  QString text_;
};

}  // namespace zm
