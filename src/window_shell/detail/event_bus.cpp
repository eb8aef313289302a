/*
 * Keeps listeners with their ids under one mutex, each callback held by shared_ptr so that it can
 * be copied out and run after the lock is released.
 */
#include "window_shell/detail/event_bus.h"

namespace kelvorin::shell::detail {

ListenerId EventBus::listen(std::string event, EventListener listener) {
  std::lock_guard lock(m_mutex);
  // Ids start at 1 and rise by one per listen; unlisten with an unknown id erases nothing.
  const ListenerId id = m_next++;
  m_listeners.push_back(
      {id, std::move(event), std::make_shared<EventListener>(std::move(listener))});
  return id;
}

void EventBus::unlisten(ListenerId id) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void EventBus::emit(std::string_view event, const std::string& payload) {
  notify_listeners(event, payload);
  PageSink sink;
  {
    std::lock_guard lock(m_mutex);
    // The sink is copied under the lock so that set_page_sink or clear on another thread cannot
    // replace it while it runs.
    sink = m_page_sink;
  }
  if (sink) sink(event, payload);
}

void EventBus::notify_listeners(std::string_view event, const std::string& payload) {
  std::vector<std::shared_ptr<EventListener>> matching;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& listener : m_listeners) {
      if (listener.event == event) matching.push_back(listener.callback);
    }
  }
  // A listener removed during this loop may still run once, since its callback was already copied
  // out.
  for (const auto& callback : matching) (*callback)(payload);
}

void EventBus::set_page_sink(PageSink sink) {
  std::lock_guard lock(m_mutex);
  m_page_sink = std::move(sink);
}

std::vector<std::shared_ptr<EventListener>> EventBus::clear() {
  std::vector<std::shared_ptr<EventListener>> callbacks;
  std::lock_guard lock(m_mutex);
  // Moving callbacks out keeps them alive past the lock, so their destructors run when the caller
  // drops the vector.
  for (auto& listener : m_listeners) callbacks.push_back(std::move(listener.callback));
  m_listeners.clear();
  m_page_sink = nullptr;
  return callbacks;
}

}  // namespace kelvorin::shell::detail
