#pragma once

// The application's registered state: one value per type, registered once and looked up
// from any thread. Reads share a lock; a registration takes it alone, for one step.

#include <memory>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace kelvorin::shell::detail {

class StateRegistry {
 public:
  // Registers `value` under `type`; false, keeping the first, when the type has one. A
  // value that was not registered is destroyed outside the lock, so that its destructor
  // may look states up. Any thread.
  bool manage(std::type_index type, std::shared_ptr<void> value);
  // The value registered under `type`, or null before its registration. Any thread.
  std::shared_ptr<void> find(std::type_index type) const;
  // Forgets every value; they are destroyed by the caller, outside the lock.
  std::unordered_map<std::type_index, std::shared_ptr<void>> take_all();

 private:
  mutable std::shared_mutex m_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
};

}  // namespace kelvorin::shell::detail
