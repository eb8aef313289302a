#pragma once

// The application's event bus: native listeners by event name, and one page sink (the
// script bridge) that carries every emitted event on to the pages. Any thread; listeners
// run on the emitting thread, outside the lock, so that they may listen and emit too.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "window_shell/app_handle.h"

namespace kelvorin::shell::detail {

class EventBus {
 public:
  // Where emitted events go after the native listeners.
  using PageSink = std::function<void(std::string_view event, const std::string& payload)>;

  ListenerId listen(std::string event, EventListener listener);
  void unlisten(ListenerId id);
  // The native listeners of `event`, then the page sink.
  void emit(std::string_view event, const std::string& payload);
  // The native half of emit: the listeners of `event`, not the pages. For the bridge, which
  // carries a page's own emit to pages itself.
  void notify_listeners(std::string_view event, const std::string& payload);
  void set_page_sink(PageSink sink);
  // Forgets every listener and the sink, which may hold handles to the application; the
  // caller destroys what it returns outside the lock.
  std::vector<std::shared_ptr<EventListener>> clear();

 private:
  struct Listener {
    ListenerId id;
    std::string event;
    std::shared_ptr<EventListener> callback;
  };
  std::mutex m_mutex;
  std::vector<Listener> m_listeners;
  ListenerId m_next = 1;
  PageSink m_page_sink;
};

}  // namespace kelvorin::shell::detail
