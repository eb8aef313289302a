#pragma once

// The runtime that draws: GTK 3 windows, each with one WebKitGTK web view, sharing one web
// context that serves the built-in files under the shell's own scheme.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <thread>

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/desktop_app_bus.h"
#include "window_shell/gtk/gobject_ptr.h"
#include "window_shell/gtk/gtk_menu.h"
#include "window_shell/gtk/network_watch.h"

namespace kelvorin::shell::gtk {

class GtkRuntime final : public detail::Runtime {
 public:
  // On the main thread, which becomes the UI thread. Touches no display: GTK and the web
  // context come in open_platform.
  GtkRuntime(const AppDefinition& definition, detail::RuntimeHost& host);
  ~GtkRuntime() override;

  std::expected<void, Error> open_platform(const AppDefinition& definition) override;
  bool is_ui_thread() const override;
  void post(std::function<void()> task) override;
  std::expected<std::shared_ptr<detail::WindowBackend>, Error> create_window(
      const detail::WindowRequest& request) override;
  std::expected<void, Error> set_app_menu(const Menu& menu) override;
  int run_loop() override;
  void quit(int status) override;
  std::expected<void, Error> open_with_default_handler(const std::string& url) override;
  std::expected<std::vector<std::string>, Error> lookup_proxies(const std::string& url) override;

  detail::RuntimeHost& host() const { return m_host; }
  WebKitWebContext* web_context() const { return m_context.get(); }
  MenuBars& menu_bars() { return m_menu_bars; }

 private:
  static void on_builtin_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_builtin(WebKitURISchemeRequest* request);

  detail::RuntimeHost& m_host;
  const std::thread::id m_ui_thread;
  std::shared_ptr<const PageProvider> m_pages;
  GObjectPtr<WebKitWebContext> m_context;
  GMainLoop* m_loop = nullptr;
  MenuBars m_menu_bars;
  bool m_quit_requested = false;
  int m_status = 0;
  std::unique_ptr<DesktopAppBus> m_desktop_bus;
  std::unique_ptr<NetworkWatch> m_network_watch;
};

}  // namespace kelvorin::shell::gtk
