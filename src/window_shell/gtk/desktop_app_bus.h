#pragma once

// The desktop's road into a running application on Linux: org.freedesktop.Application
// served on the session bus under the application identifier, so that the desktop can
// hand over URLs (a link on the application's scheme opened elsewhere) and ask the
// application to show itself. Without a session bus this road is simply absent.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace kelvorin::shell::detail {
class RuntimeHost;
}

namespace kelvorin::shell::gtk {

class DesktopAppBus {
 public:
  struct Handlers {
    // Open: the URIs that parse as URLs, in the desktop's order (never called with none),
    // and the activation token of the call's platform data ("activation-token", else
    // "desktop-startup-id"; empty when neither is a text).
    std::function<void(std::vector<url::Url> urls, std::string activation_token)> open;
    // Activate: the desktop asks the application to show itself; the token as for Open.
    std::function<void(std::string activation_token)> activate;
  };

  // Connects to the session bus in the background of the default main context, then
  // serves the interface at desktop_object_path(app_id) and owns the name `app_id` (or
  // waits in line for it). Returns at once, never blocks on a bus. Without a session bus
  // (no DBUS_SESSION_BUS_ADDRESS and no $XDG_RUNTIME_DIR/bus), or with an identifier that
  // is no bus name, nothing happens and nothing is said. The handlers run on the UI
  // thread, after the desktop's call has been answered. UI thread.
  static std::unique_ptr<DesktopAppBus> start(std::string_view app_id, Handlers handlers);

  // Leaves the bus: the name is given up and the interface withdrawn. UI thread.
  ~DesktopAppBus();

  DesktopAppBus(const DesktopAppBus&) = delete;
  DesktopAppBus& operator=(const DesktopAppBus&) = delete;

  struct Impl;

 private:
  explicit DesktopAppBus(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

// "/" and the identifier with "." as "/" and "-" as "_": "example.kelvorin.desktop" is
// served at "/example/kelvorin/desktop".
std::string desktop_object_path(std::string_view app_id);

// The bus for an application: Open posts an Opened run event (the plug-ins see it first,
// then the run-event handler); Activate focuses the window that the application named for
// it. The call's activation token is held while the event or the focus is handled, so
// that a window focused then is raised (RuntimeHost::open_urls, activate). UI thread.
std::unique_ptr<DesktopAppBus> start_desktop_app_bus(detail::RuntimeHost& app);

}  // namespace kelvorin::shell::gtk
