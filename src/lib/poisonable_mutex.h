#pragma once

// A mutex around a value that remembers when a holder was cut short. If an exception
// (in this program: the unrecoverable error) leaves a locked section, the value may be
// half-changed, so the mutex is marked poisoned for good; later locks still acquire it
// and report the mark, and each user decides what that means for it.

#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

namespace kelvorin {

// The cause named in the unrecoverable error of a user that cannot go on after the mark.
inline constexpr std::string_view POISONED_LOCK = "poisoned lock: another task failed inside";

template <class T>
class PoisonableMutex {
 public:
  class Guard {
   public:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    ~Guard() {
      if (std::uncaught_exceptions() > m_exceptions_at_lock) {
        m_owner.m_poisoned.store(true);
      }
    }

    T& operator*() const { return m_owner.m_value; }
    T* operator->() const { return &m_owner.m_value; }

    // Whether the mutex was already poisoned when this lock was taken.
    bool poisoned() const { return m_poisoned; }

   private:
    friend class PoisonableMutex;
    explicit Guard(PoisonableMutex& owner)
        : m_owner(owner),
          m_lock(owner.m_mutex),
          m_exceptions_at_lock(std::uncaught_exceptions()),
          m_poisoned(owner.m_poisoned.load()) {}

    PoisonableMutex& m_owner;
    std::unique_lock<std::mutex> m_lock;
    int m_exceptions_at_lock;
    bool m_poisoned;
  };

  PoisonableMutex() = default;
  explicit PoisonableMutex(T value) : m_value(std::move(value)) {}
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Blocks until the mutex is free; the guard releases it.
  Guard lock() { return Guard(*this); }

  bool is_poisoned() const { return m_poisoned.load(); }

 private:
  std::mutex m_mutex;
  std::atomic<bool> m_poisoned{false};
  T m_value{};
};

}  // namespace kelvorin
