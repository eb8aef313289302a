#pragma once

// The web view of a window, as hooks see it, and the page-load events it reports.

#include <functional>
#include <optional>
#include <string>

#include "url/url.h"
#include "window_shell/app_handle.h"

namespace kelvorin::shell {

class Window;

enum class PageLoadKind { Started, Finished };

struct PageLoadEvent {
  url::Url url;  // the page's URL as the web view reports it
  PageLoadKind kind;
};

// A reference to a web view: its label (the label of its window) and the application it
// belongs to. Cheap to copy; any thread.
class WebView {
 public:
  WebView(std::string label, AppHandle app) : m_label(std::move(label)), m_app(std::move(app)) {}

  const std::string& label() const { return m_label; }
  const AppHandle& app() const { return m_app; }
  // The window that holds this web view, or nothing once it has closed. Any thread.
  std::optional<Window> window() const;

 private:
  std::string m_label;
  AppHandle m_app;
};

// The application's page-load hook: called on the UI thread for every web view, when a
// load starts and when it finishes.
using PageLoadHook = std::function<void(const WebView& webview, const PageLoadEvent& event)>;

}  // namespace kelvorin::shell
