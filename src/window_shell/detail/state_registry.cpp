/*
 * Maps each type to one type-erased shared value: find takes the mutex shared, manage and take_all
 * take it alone.
 */
#include "window_shell/detail/state_registry.h"

#include <mutex>

namespace kelvorin::shell::detail {

bool StateRegistry::manage(std::type_index type, std::shared_ptr<void> value) {
  std::unique_lock lock(m_mutex);
  const bool inserted = m_states.try_emplace(type, std::move(value)).second;
  // A rejected value stays in the parameter, so unlocking first lets it be destroyed outside the
  // lock.
  lock.unlock();
  return inserted;
}

std::shared_ptr<void> StateRegistry::find(std::type_index type) const {
  std::shared_lock lock(m_mutex);
  auto found = m_states.find(type);
  return found == m_states.end() ? nullptr : found->second;
}

std::unordered_map<std::type_index, std::shared_ptr<void>> StateRegistry::take_all() {
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  std::unique_lock lock(m_mutex);
  states.swap(m_states);
  return states;
}

}  // namespace kelvorin::shell::detail
