#pragma once

// GIO's network monitor, watched for the network coming back: each report that the
// network is available reaches the application as a NetworkAvailable run event, so that
// what waits for a server may try again at once instead of at its next tick.

#include <gio/gio.h>

#include <memory>

namespace kelvorin::shell::detail {
class RuntimeHost;
}

namespace kelvorin::shell::gtk {

class NetworkWatch {
 public:
  // Watches the default monitor from now on, on the default main context (the UI
  // thread's); its reports arrive as run events delivered on the UI thread. Nothing when
  // GIO has no monitor. UI thread.
  static std::unique_ptr<NetworkWatch> start(detail::RuntimeHost& host);
  ~NetworkWatch();

  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

 private:
  NetworkWatch(detail::RuntimeHost& host, GNetworkMonitor* monitor);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

  detail::RuntimeHost& m_host;
  GNetworkMonitor* m_monitor;  // one reference of our own
  gulong m_handler = 0;
};

}  // namespace kelvorin::shell::gtk
