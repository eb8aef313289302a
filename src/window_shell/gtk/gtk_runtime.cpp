/*
 * Implements the GTK runtime: kelvorin_gtk_runtime_new creates it, open_platform starts GTK and
 * builds the single web context, and run_loop runs the GLib main loop until quit. open_platform
 * also registers the built-in scheme and refuses downloads. Work from other threads arrives
 * through post as idle sources on the default context. Built-in pages come from the definition's
 * pages through on_builtin_request, and anything not found gets a 404. Opening URLs with the
 * default handler and proxy lookups go to the GIO helpers.
 */
#include "window_shell/gtk/gtk_runtime.h"

#include "window_shell/builtin_pages/builtin_files.h"
#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/gtk/accessible_name.h"
#include "window_shell/gtk/default_handler.h"
#include "window_shell/gtk/gio_proxy_resolver.h"
#include "window_shell/gtk/gtk_downloads.h"
#include "window_shell/gtk/gtk_window_backend.h"
#include "window_shell/gtk/runtime_module.h"
#include "window_shell/gtk/template_types.h"
#include "window_shell/gtk/ui_guard.h"

// C entry point that returns a new GtkRuntime on the heap for the given definition and host.
extern "C" kelvorin::shell::detail::Runtime* kelvorin_gtk_runtime_new(
    const kelvorin::shell::AppDefinition& definition, kelvorin::shell::detail::RuntimeHost& host) {
  return new kelvorin::shell::gtk::GtkRuntime(definition, host);
}

namespace kelvorin::shell {

namespace gtk {

namespace {

// The pixel buffer must be exactly width × height × 4 bytes: a 16×16 icon needs 1024. An empty or
// mismatched icon leaves the default window icon unset.
void set_default_icon(const RgbaImage& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  auto pixbuf = adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  // The pixbuf holds its own reference to the bytes, so the local one is dropped.
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(pixbuf.get());
}

// Website data (cookies, local storage, caches) of this application alone, under the
// user's data and cache folders, named after the identifier. The folders are 0700, also
// those an earlier version left open; the files WebKit makes in them follow the umask.
GObjectPtr<WebKitWebContext> make_web_context(const AppDefinition& definition,
                                              detail::RuntimeHost& host) {
  // An empty identifier falls back to a fixed folder name for both folders.
  const std::string& id = definition.config.identifier.empty() ? std::string("kelvorin-shell")
                                                               : definition.config.identifier;
  GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
  GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
  // A folder that cannot be made is WebKit's to report when it writes there.
  (void)host.make_own_directory(data_dir.get());
  (void)host.make_own_directory(cache_dir.get());
  auto manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  // Cookies persist in an SQLite file inside the data folder.
  GCharPtr cookies(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  return context;
}

// The body is moved to the heap, and the GBytes deletes it when the stream is done, so it is not
// copied again. The length is read before the local reference to the bytes is dropped.
void finish(WebKitURISchemeRequest* request, guint status, const std::string& media_type,
            std::string body) {
  auto* copy = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      copy->data(), copy->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, copy);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  g_bytes_unref(bytes);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
  // Without the header, pages that fetch a file see no type for it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", media_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes it
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The thread that constructs the runtime is taken as the UI thread for is_ui_thread.
GtkRuntime::GtkRuntime(const AppDefinition& definition, detail::RuntimeHost& host)
    : m_host(host),
      m_ui_thread(std::this_thread::get_id()),
      m_pages(definition.pages),
      m_loop(g_main_loop_new(nullptr, FALSE)),
      m_menu_bars(host) {}

// The program and application names are set before gtk_init_check. Downloads are refused on the
// new context before any web view exists, as refuse_downloads requires.
std::expected<void, Error> GtkRuntime::open_platform(const AppDefinition& definition) {
  const AppConfig& config = definition.config;
  if (!config.identifier.empty()) g_set_prgname(config.identifier.c_str());
  if (!config.product_name.empty()) g_set_application_name(config.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(Error("cannot open the display"));
  name_accessible_application();
  register_template_types();
  set_default_icon(definition.default_window_icon);
  m_context = make_web_context(definition, m_host);
  refuse_downloads(m_context.get());
  // The runtime is the handler's data. The scheme is also marked secure, so pages loaded from it
  // count as secure contexts.
  webkit_web_context_register_uri_scheme(m_context.get(), std::string(BUILTIN_SCHEME).c_str(),
                                         &GtkRuntime::on_builtin_request, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(m_context.get()),
      std::string(BUILTIN_SCHEME).c_str());
  return {};
}

GtkRuntime::~GtkRuntime() { g_main_loop_unref(m_loop); }

bool GtkRuntime::is_ui_thread() const { return std::this_thread::get_id() == m_ui_thread; }

void GtkRuntime::post(std::function<void()> task) {
  // g_idle_add always runs on the loop's thread; g_main_context_invoke would run the task
  // right here when the loop is not running yet.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        // The source runs once; its destroy notify deletes the heap copy of the task.
        guard_ui([&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::expected<std::shared_ptr<detail::WindowBackend>, Error> GtkRuntime::create_window(
    const detail::WindowRequest& request) {
  return GtkWindowBackend::create(*this, request, nullptr);
}

std::expected<void, Error> GtkRuntime::set_app_menu(const Menu& menu) {
  m_menu_bars.install(menu);
  return {};
}

int GtkRuntime::run_loop() {
  // The setup step goes before tasks queued while the application was built.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guard_ui([&] { static_cast<detail::RuntimeHost*>(data)->loop_ready(); });
        return G_SOURCE_REMOVE;
      },
      &m_host, nullptr);
  // The desktop bus and the network watch start only here, just before the loop, and are kept in
  // members.
  m_desktop_bus = start_desktop_app_bus(m_host);
  m_network_watch = NetworkWatch::start(m_host);
  // If quit came before run_loop, the loop is skipped and the status that quit set is returned.
  if (!m_quit_requested) g_main_loop_run(m_loop);
  return m_status;
}

// The flag is set as well as the loop quit, so that a quit before the loop starts still ends
// run_loop at once.
void GtkRuntime::quit(int status) {
  m_status = status;
  m_quit_requested = true;
  g_main_loop_quit(m_loop);
}

std::expected<void, Error> GtkRuntime::open_with_default_handler(const std::string& url) {
  return launch_default_handler(url, m_host);
}

std::expected<std::vector<std::string>, Error> GtkRuntime::lookup_proxies(const std::string& url) {
  return lookup_system_proxies(url);
}

void GtkRuntime::on_builtin_request(WebKitURISchemeRequest* request, gpointer self) {
  guard_ui([&] { static_cast<GtkRuntime*>(self)->serve_builtin(request); });
}

// Only a URL that parses, names BUILTIN_HOST and finds pages present is resolved. Everything else,
// an unparsable URL included, gets a plain-text 404.
void GtkRuntime::serve_builtin(WebKitURISchemeRequest* request) {
  auto url = url::Url::parse(webkit_uri_scheme_request_get_uri(request));
  std::optional<BuiltinFile> file;
  if (url && url->host() == BUILTIN_HOST && m_pages)
    file = resolve_builtin_file(*m_pages, url->path());
  if (!file) {
    finish(request, 404, "text/plain; charset=utf-8", "not found");
    return;
  }
  finish(request, 200, file->media_type, std::move(file->body));
}

}  // namespace gtk
}  // namespace kelvorin::shell
