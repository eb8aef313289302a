/*
 * Exercises PoisonableMutex<T>, whose lock returns a guard that dereferences to the protected
 * value and reports poisoned. The mutex becomes poisoned only when an exception escapes a guarded
 * section. An exception caught inside the section, or one already unwinding when the section
 * began, does not poison it. Poisoning is permanent but never blocks later locks.
 */
#include "lib/poisonable_mutex.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelvorin {
namespace {

TEST(PoisonableMutex, NormalSectionsLeaveNoMark) {
  PoisonableMutex<std::optional<std::string>> slot;
  {
    auto guard = slot.lock();
    EXPECT_FALSE(guard.poisoned());
    *guard = "x";
  }
  EXPECT_FALSE(slot.is_poisoned());
  EXPECT_EQ(*slot.lock(), "x");
}

TEST(PoisonableMutex, AnExceptionLeavingTheSectionPoisonsForGood) {
  PoisonableMutex<int> value(1);
  EXPECT_THROW(
      {
        auto guard = value.lock();
        *guard = 2;
        throw std::runtime_error("cut short");
      },
      std::runtime_error);
  EXPECT_TRUE(value.is_poisoned());
  // Later locks still acquire and see what the holder left.
  auto guard = value.lock();
  EXPECT_TRUE(guard.poisoned());
  // The value written before the throw survives, so poisoning marks the state without rolling it
  // back.
  EXPECT_EQ(*guard, 2);
}

TEST(PoisonableMutex, ExceptionsCaughtInsideOrAlreadyInFlightDoNotPoison) {
  PoisonableMutex<int> value;
  {
    auto guard = value.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::exception&) {
    }
  }
  EXPECT_FALSE(value.is_poisoned());

  // A section that runs entirely during unwinding (from a destructor) and ends normally.
  struct LocksInDestructor {
    PoisonableMutex<int>& m;
    // This lock is taken and released while another exception is in flight, so a check that merely
    // asked whether any exception is pending would wrongly poison the mutex here.
    ~LocksInDestructor() { *m.lock() += 1; }
  };
  try {
    LocksInDestructor locker{value};
    throw std::runtime_error("elsewhere");
  } catch (const std::exception&) {
  }
  EXPECT_FALSE(value.is_poisoned());
  EXPECT_EQ(*value.lock(), 1);
}

TEST(PoisonableMutex, ExcludesConcurrentHolders) {
  PoisonableMutex<long> counter;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) *counter.lock() += 1;
    });
  }
  for (auto& t : threads) t.join();
  // Eight threads each add 10000 under the lock; any update lost to unexcluded access would leave
  // the total below 80000.
  EXPECT_EQ(*counter.lock(), 80000);
}

}  // namespace
}  // namespace kelvorin
