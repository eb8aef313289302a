/*
 * Ties an application's definition, plug-ins and hooks to the runtime, and keeps the window
 * registry. create builds the runtime, starts the plug-ins and then opens the platform, undoing
 * everything with shut_down on any failure. Once the loop is ready, loop_ready runs setup once and
 * delivers Ready. Every run event then passes through deliver to the bridge, the plug-ins and the
 * handler, in that order. Window creation and command dispatch run on the UI thread; the registry
 * is guarded by m_window_mutex so that lookups work from any thread.
 */
#include "window_shell/detail/app_core.h"

#include <future>
#include <set>

#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/command_call.h"
#include "window_shell/fatal_error.h"
#include "window_shell/system/log_dir.h"
#include "window_shell/system/private_files.h"

namespace kelvorin::shell::detail {

AppCore::AppCore(AppDefinition definition, Builder::Parts parts)
    : m_definition(std::move(definition)),
      m_plugins(std::move(parts.plugins)),
      m_dispatcher(std::move(parts.dispatcher)),
      m_setup(std::move(parts.setup)),
      m_page_load(std::move(parts.page_load)),
      m_activate_window(std::move(parts.activate_window)),
      m_bridge(std::make_unique<bridge::ScriptBridge>(*this)) {}

AppCore::~AppCore() = default;

std::expected<std::shared_ptr<AppCore>, Error> AppCore::create(AppDefinition definition,
                                                               Builder::Parts parts) {
  auto core = std::make_shared<AppCore>(std::move(definition), std::move(parts));
  // The runtime is made after the core exists, because it takes the core as its host.
  auto runtime = make_runtime(core->m_definition, *core);
  if (!runtime) {
    core->shut_down();
    return std::unexpected(runtime.error());
  }
  core->m_runtime = std::move(*runtime);
  // Plug-ins that started hold handles of the core: a build that fails lets go of them
  // here, or the core and all it holds would outlive the failed build.
  if (auto started = core->start_plugins(); !started) {
    core->shut_down();
    return std::unexpected(started.error());
  }
  if (auto opened = core->m_runtime->open_platform(core->m_definition); !opened) {
    core->shut_down();
    return std::unexpected(opened.error());
  }
  return core;
}

std::expected<void, Error> AppCore::start_plugins() {
  std::set<std::string, std::less<>> names;
  for (const auto& plugin : m_plugins) {
    // All names are checked before any plug-in starts, so a name clash starts none of them.
    if (!names.emplace(plugin->name()).second) {
      return std::unexpected(
          Error("two plug-ins are named \"" + std::string(plugin->name()) + "\""));
    }
  }
  for (const auto& plugin : m_plugins) {
    // Plug-ins start in list order. The first failure stops the loop, and create then releases the
    // ones that already started.
    if (auto started = plugin->start(handle()); !started) {
      return std::unexpected(Error("plug-in \"" + std::string(plugin->name()) +
                                   "\" failed to start: " + started.error().message));
    }
  }
  return {};
}

void AppCore::loop_ready() {
  // The flag makes setup and Ready run at most once, however often the runtime reports readiness.
  if (m_setup_done) return;
  m_setup_done = true;
  if (m_setup) {
    if (auto result = m_setup(handle()); !result) {
      throw FatalError("Failed to setup app", result.error().message);
    }
  }
  // Ready is delivered only after setup succeeded. A failed setup throws, and the exception ends
  // the process in App::run.
  deliver(run_event::Ready{});
}

void AppCore::deliver(const RunEvent& event) {
  const AppHandle app = handle();
  // The bridge sees each event first, then each plug-in in order, then the application's handler.
  m_bridge->on_run_event(event);
  for (const auto& plugin : m_plugins) plugin->on_event(app, event);
  if (m_handler) m_handler(app, event);
}

void AppCore::request_exit(std::optional<int> status) {
  deliver(run_event::ExitRequested{status});
  // ExitRequested is delivered before the loop is asked to quit. A missing status quits with 0.
  m_runtime->quit(status.value_or(0));
}

void AppCore::loop_ended(int status) { deliver(run_event::Exit{status}); }

void AppCore::page_load(const std::string& label, const PageLoadEvent& event) {
  if (m_page_load) m_page_load(WebView(label, handle()), event);
}

void AppCore::dispatch_command(CommandCall call) {
  // The answer and the name are copied first because the call is moved into the dispatcher below.
  const Answer answer = call.answer;
  const std::string name = call.name;
  if (const auto key = parse_plugin_command_key(name)) {
    for (const auto& plugin : m_plugins) {
      // The first plug-in whose name equals the module and which takes the call wins. Otherwise
      // the call falls through to the rejection.
      if (plugin->name() == key->module && plugin->on_command(key->command, call)) return;
    }
  } else if (!std::string_view(name).starts_with(PLUGIN_COMMAND_PREFIX) && m_dispatcher &&
             m_dispatcher(std::move(call))) {
    return;
  }
  answer.reject("command " + name + " not found");
}

void AppCore::window_destroyed(const std::string& label) {
  bool last = false;
  {
    std::lock_guard lock(m_window_mutex);
    // An unknown or already removed label is ignored, so Destroyed is delivered once per
    // registered window.
    if (m_windows.erase(label) == 0) return;
    last = m_windows.empty();
  }
  deliver(run_event::WindowEvent{.label = label, .kind = run_event::WindowEventKind::Destroyed});
  // Closing the last registered window asks the loop to exit with status 0.
  if (last) request_exit(std::nullopt);
}

void AppCore::activate(std::string activation_token) {
  // The token is held only while the window is focused, and is released when this scope ends.
  const HeldActivation held(m_activation, std::move(activation_token));
  if (!m_activate_window) return;
  if (auto window = this->window(*m_activate_window)) (void)window->set_focus();
}

void AppCore::open_urls(std::vector<url::Url> urls, std::string activation_token) {
  const auto ticket = m_activation.hold(std::move(activation_token));
  // The token stays held until the posted release runs. That happens after the Opened event, so
  // its handlers can take the token.
  handle().post_run_event(run_event::Opened{std::move(urls)});
  // Posted after the event, so that it runs once the event has been handled.
  m_runtime->post([this, ticket] { m_activation.release(ticket); });
}

std::vector<std::string> AppCore::plugin_page_scripts() const {
  std::vector<std::string> scripts;
  for (const auto& plugin : m_plugins) {
    if (auto script = plugin->page_script()) scripts.push_back(std::move(*script));
  }
  return scripts;
}

bool AppCore::run_on_ui_and_wait(const std::function<void()>& step) {
  if (m_runtime->is_ui_thread()) {
    step();
    return true;
  }
  // The posted task refers to the caller's frame, which waits until the task has run or
  // has been destroyed unrun (the loop has gone: the promise breaks).
  auto done = std::make_shared<std::promise<void>>();
  auto ran = done->get_future();
  // The step is captured by reference. That is sound only because this frame blocks on the future
  // until the task has run or been destroyed.
  m_runtime->post([done = std::move(done), &step] {
    step();
    done->set_value();
  });
  try {
    ran.get();
    return true;
  } catch (const std::future_error&) {
    // A broken promise means the task was destroyed without running, and the caller gets false.
    return false;
  }
}

std::expected<Window, Error> AppCore::build_window(WindowSettings settings) {
  return call_on_ui<std::expected<Window, Error>>([this,
                                                   &settings]() -> std::expected<Window, Error> {
    if (settings.label.empty()) return std::unexpected(Error("a window needs a label"));
    if (settings.file_drop_enabled) {
      return std::unexpected(Error("taking dropped files is not supported on this platform"));
    }
    // An empty start page means "index.html". A page that resolves to another origin is refused.
    auto start_url = builtin_url(settings.start_page.empty() ? "index.html" : settings.start_page);
    if (!start_url) {
      return std::unexpected(
          Error("the start page \"" + settings.start_page + "\" is no built-in path"));
    }
    {
      // The lock is released before create_window. The check, the insertion and register_window
      // all run on the UI thread.
      std::lock_guard lock(m_window_mutex);
      if (m_windows.contains(settings.label)) {
        return std::unexpected(
            Error("a window labelled \"" + settings.label + "\" already exists"));
      }
    }
    const std::string label = settings.label;
    // The label was copied before the settings are moved into the request.
    WindowRequest request{std::move(settings), std::move(*start_url), plugin_page_scripts()};
    auto backend = m_runtime->create_window(request);
    if (!backend) return std::unexpected(backend.error());
    {
      std::lock_guard lock(m_window_mutex);
      m_windows.emplace(label, *backend);
    }
    return Window(label, handle(), *backend);
  });
}

bool AppCore::register_window(const std::string& label, std::shared_ptr<WindowBackend> backend) {
  std::lock_guard lock(m_window_mutex);
  return m_windows.try_emplace(label, std::move(backend)).second;
}

std::optional<Window> AppCore::window(std::string_view label) const {
  std::lock_guard lock(m_window_mutex);
  auto found = m_windows.find(label);
  if (found == m_windows.end()) return std::nullopt;
  // shared_from_this is const here, so the pointer is cast to build a handle from this const
  // method.
  return Window(found->first, AppHandle(std::const_pointer_cast<AppCore>(shared_from_this())),
                found->second);
}

std::expected<void, PrivateDirError> AppCore::make_own_directory(
    const std::filesystem::path& directory) {
  return shell::make_own_directory(directory);
}

void AppCore::restore_user_umask() { shell::restore_user_umask(); }

std::expected<std::filesystem::path, Error> AppCore::app_log_dir() const {
  const std::string_view identifier = m_definition.config.identifier;
  // A source set for tests takes precedence over the system lookup.
  if (m_log_dir_source) return m_log_dir_source(identifier);
  return app_log_dir_from_system(identifier);
}

void AppCore::shut_down() {
  // The registry is swapped out under the lock, and the windows, states and listeners are
  // destroyed when this function returns, outside the lock.
  std::map<std::string, std::shared_ptr<WindowBackend>, std::less<>> windows;
  {
    std::lock_guard lock(m_window_mutex);
    windows.swap(m_windows);
  }
  const auto states = m_states.take_all();
  const auto listeners = m_events.clear();
  m_handler = nullptr;
  m_dispatcher = nullptr;
  m_setup = nullptr;
  m_page_load = nullptr;
  // Clearing the plug-ins also drops any handles they held to this core.
  m_plugins.clear();
}

}  // namespace kelvorin::shell::detail
