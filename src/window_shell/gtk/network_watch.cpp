#include "window_shell/gtk/network_watch.h"

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/ui_guard.h"

namespace kelvorin::shell::gtk {

std::unique_ptr<NetworkWatch> NetworkWatch::start(detail::RuntimeHost& host) {
  // The default monitor is GIO's own object, made on first use and never freed.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  if (monitor == nullptr) return nullptr;
  return std::unique_ptr<NetworkWatch>(new NetworkWatch(host, monitor));
}

NetworkWatch::NetworkWatch(detail::RuntimeHost& host, GNetworkMonitor* monitor)
    : m_host(host), m_monitor(G_NETWORK_MONITOR(g_object_ref(monitor))) {
  m_handler = g_signal_connect(m_monitor, "network-changed", G_CALLBACK(on_network_changed), this);
}

NetworkWatch::~NetworkWatch() {
  g_signal_handler_disconnect(m_monitor, m_handler);
  g_object_unref(m_monitor);
}

void NetworkWatch::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  // A network going away is left to each load and retry to find out for itself: the
  // monitor counts no loopback, so "unavailable" says nothing about a server on this
  // machine.
  if (!available) return;
  guard_ui(
      [&] { static_cast<NetworkWatch*>(self)->m_host.deliver(run_event::NetworkAvailable{}); });
}

}  // namespace kelvorin::shell::gtk
