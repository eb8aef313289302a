#include "window_shell/bridge/page_subscriptions.h"

namespace kelvorin::shell::bridge {

void PageSubscriptions::add(const std::string& webview, const std::string& event,
                            HandlerId handler) {
  std::lock_guard lock(m_mutex);
  m_handlers[webview][event].insert(handler);
}

void PageSubscriptions::remove(const std::string& webview, const std::string& event,
                               HandlerId handler) {
  std::lock_guard lock(m_mutex);
  const auto page = m_handlers.find(webview);
  if (page == m_handlers.end()) return;
  const auto handlers = page->second.find(event);
  if (handlers == page->second.end()) return;
  handlers->second.erase(handler);
  if (handlers->second.empty()) page->second.erase(handlers);
  if (page->second.empty()) m_handlers.erase(page);
}

void PageSubscriptions::clear(const std::string& webview) {
  std::lock_guard lock(m_mutex);
  m_handlers.erase(webview);
}

std::vector<std::string> PageSubscriptions::listeners_of(std::string_view event) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> labels;
  for (const auto& [webview, events] : m_handlers) {
    if (events.contains(event)) labels.push_back(webview);
  }
  return labels;
}

bool PageSubscriptions::listens(std::string_view webview, std::string_view event) const {
  std::lock_guard lock(m_mutex);
  const auto page = m_handlers.find(webview);
  return page != m_handlers.end() && page->second.contains(event);
}

}  // namespace kelvorin::shell::bridge
