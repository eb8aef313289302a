#include "window_shell/gtk/desktop_app_bus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "window_shell/detail/runtime.h"
#include "window_shell/gtk/gobject_ptr.h"
#include "window_shell/gtk/ui_guard.h"

namespace kelvorin::shell::gtk {
namespace {

// https://specifications.freedesktop.org/desktop-entry-spec/latest/dbus.html
constexpr const char* INTERFACE_XML = R"xml(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate">
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/>
      <arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once and kept for the life of the process, as GDBus keeps a reference anyway.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
  return node->interfaces[0];
}

// Where GIO looks for the session bus, short of starting one: with neither, it would try
// to launch a bus through X11, which is neither quick nor wanted.
bool session_bus_configured() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || *runtime_dir == '\0') return false;
  const std::string socket = std::string(runtime_dir) + "/bus";
  struct stat info {};
  return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The desktop's activation token in a call's platform data: Wayland's, else X11's.
std::string activation_token(GVariant* platform_data) {
  for (const char* key : {"activation-token", "desktop-startup-id"}) {
    const gchar* token = nullptr;
    // A value of another type is not found.
    if (g_variant_lookup(platform_data, key, "&s", &token) && *token != '\0') return token;
  }
  return {};
}

// The platform data of a call: the last argument of Open and Activate.
std::string activation_token_of(GVariant* parameters) {
  GVariant* platform_data =
      g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
  std::string token = activation_token(platform_data);
  g_variant_unref(platform_data);
  return token;
}

}  // namespace

struct DesktopAppBus::Impl {
  std::string app_id;
  Handlers handlers;
  GObjectPtr<GCancellable> cancellable = adopt(g_cancellable_new());
  GObjectPtr<GDBusConnection> connection;
  guint registration = 0;
  guint owner = 0;

  static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
  static void on_method(GDBusConnection* connection, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);

  void serve(GObjectPtr<GDBusConnection> bus);
  void answer(std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation);
};

void DesktopAppBus::Impl::on_bus(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  auto bus = adopt(g_bus_get_finish(result, &error));
  // A cancelled connection means that the Impl is gone: it must not be touched.
  if (!bus) {
    g_error_free(error);
    return;
  }
  guard_ui([&] { static_cast<Impl*>(self)->serve(std::move(bus)); });
}

void DesktopAppBus::Impl::serve(GObjectPtr<GDBusConnection> bus) {
  // The shared session connection would otherwise end the process when the bus goes away;
  // the application only loses this road then.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  static const GDBusInterfaceVTable VTABLE = {&Impl::on_method, nullptr, nullptr, {}};
  GError* error = nullptr;
  registration =
      g_dbus_connection_register_object(bus.get(), desktop_object_path(app_id).c_str(),
                                        interface_info(), &VTABLE, this, nullptr, &error);
  if (registration == 0) {
    g_error_free(error);
    return;
  }
  // Without DO_NOT_QUEUE the name comes to this instance when an earlier owner ends.
  owner = g_bus_own_name_on_connection(bus.get(), app_id.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                       nullptr, nullptr, nullptr, nullptr);
  connection = std::move(bus);
}

void DesktopAppBus::Impl::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* method, GVariant* parameters,
                                    GDBusMethodInvocation* invocation, gpointer self) {
  guard_ui([&] { static_cast<Impl*>(self)->answer(method, parameters, invocation); });
}

void DesktopAppBus::Impl::answer(std::string_view method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation) {
  // GDBus has checked the method and its signature against the interface already. The
  // call is answered before the handlers run, so that a slow handler never makes the
  // desktop's call time out.
  if (method == "Open") {
    std::vector<url::Url> urls;
    GVariant* uris = g_variant_get_child_value(parameters, 0);
    gsize count = 0;
    const gchar** texts = g_variant_get_strv(uris, &count);
    for (gsize i = 0; i < count; ++i) {
      if (auto url = url::Url::parse(texts[i])) urls.push_back(std::move(*url));
    }
    g_free(texts);
    g_variant_unref(uris);
    std::string token = activation_token_of(parameters);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (!urls.empty() && handlers.open) handlers.open(std::move(urls), std::move(token));
  } else if (method == "Activate") {
    std::string token = activation_token_of(parameters);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (handlers.activate) handlers.activate(std::move(token));
  } else if (method == "ActivateAction") {
    // The application declares no actions.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no such method");
  }
}

DesktopAppBus::DesktopAppBus(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DesktopAppBus::~DesktopAppBus() {
  g_cancellable_cancel(m_impl->cancellable.get());
  if (m_impl->owner != 0) g_bus_unown_name(m_impl->owner);
  if (m_impl->registration != 0) {
    g_dbus_connection_unregister_object(m_impl->connection.get(), m_impl->registration);
  }
}

std::unique_ptr<DesktopAppBus> DesktopAppBus::start(std::string_view app_id, Handlers handlers) {
  const std::string id(app_id);
  if (!session_bus_configured() || !g_dbus_is_name(id.c_str()) ||
      g_dbus_is_unique_name(id.c_str())) {
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->app_id = id;
  impl->handlers = std::move(handlers);
  g_bus_get(G_BUS_TYPE_SESSION, impl->cancellable.get(), &Impl::on_bus, impl.get());
  return std::unique_ptr<DesktopAppBus>(new DesktopAppBus(std::move(impl)));
}

std::string desktop_object_path(std::string_view app_id) {
  std::string path = "/" + std::string(app_id);
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

std::unique_ptr<DesktopAppBus> start_desktop_app_bus(detail::RuntimeHost& app) {
  DesktopAppBus::Handlers handlers;
  handlers.open = [&app](std::vector<url::Url> urls, std::string token) {
    app.open_urls(std::move(urls), std::move(token));
  };
  handlers.activate = [&app](std::string token) { app.activate(std::move(token)); };
  return DesktopAppBus::start(app.definition().config.identifier, std::move(handlers));
}

}  // namespace kelvorin::shell::gtk
