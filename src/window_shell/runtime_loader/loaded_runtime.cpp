// make_runtime for the program: the GTK runtime comes from its module, loaded in
// open_platform. Until then the program has mapped neither GTK nor WebKit, which keeps a
// launch that is handed to the running instance as short as its own work.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "window_shell/fatal_error.h"
#include "window_shell/gtk/runtime_module.h"

namespace kelvorin::shell::detail {
namespace {

// The program's own file, from the kernel: neither the working directory nor anything the
// caller sets chooses the module.
std::expected<std::filesystem::path, Error> own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected(Error("cannot find the program's own file: " + error.message()));
  }
  return path;
}

// Beside the program in the build tree, else where the install puts it relative to the
// program (KELVORIN_GTK_MODULE_FROM_BINDIR, made by the build).
std::expected<std::filesystem::path, Error> module_path() {
  auto program = own_executable();
  if (!program) return std::unexpected(program.error());
  const std::filesystem::path dir = program->parent_path();
  std::filesystem::path beside = dir / KELVORIN_GTK_MODULE_NAME;
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  return (dir / KELVORIN_GTK_MODULE_FROM_BINDIR / KELVORIN_GTK_MODULE_NAME).lexically_normal();
}

std::expected<std::unique_ptr<Runtime>, Error> load_gtk_runtime(const AppDefinition& definition,
                                                                RuntimeHost& host) {
  auto path = module_path();
  if (!path) return std::unexpected(path.error());
  // Never closed: GTK and GLib's types cannot be unloaded.
  void* module = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    return std::unexpected(
        Error("cannot load the GTK runtime module " + path->string() + ": " + ::dlerror()));
  }
  void* factory = ::dlsym(module, gtk::RUNTIME_FACTORY_SYMBOL);
  if (factory == nullptr) {
    return std::unexpected(
        Error("cannot load the GTK runtime module " + path->string() + ": " + ::dlerror()));
  }
  using Factory = decltype(&kelvorin_gtk_runtime_new);
  return std::unique_ptr<Runtime>(reinterpret_cast<Factory>(factory)(definition, host));
}

// Stands in for the GTK runtime until open_platform has loaded it, then hands every call
// to it. Before that it answers what the contract allows: the UI thread, posted tasks
// (kept, in order, for the loop) and the log directory, which needs no toolkit.
class LoadedRuntime final : public Runtime {
 public:
  explicit LoadedRuntime(RuntimeHost& host)
      : m_host(host), m_ui_thread(std::this_thread::get_id()) {}

  std::expected<void, Error> open_platform(const AppDefinition& definition) override {
    if (m_platform) return std::unexpected(Error("the platform is already open"));
    auto loaded = load_gtk_runtime(definition, m_host);
    if (!loaded) return std::unexpected(loaded.error());
    if (auto opened = (*loaded)->open_platform(definition); !opened) return opened;
    std::lock_guard lock(m_mutex);
    for (auto& task : m_early_tasks) (*loaded)->post(std::move(task));
    m_early_tasks.clear();
    m_platform = std::move(*loaded);
    m_platform_ready.store(m_platform.get(), std::memory_order_release);
    return {};
  }

  bool is_ui_thread() const override { return std::this_thread::get_id() == m_ui_thread; }

  void post(std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    if (m_platform) {
      m_platform->post(std::move(task));
    } else {
      m_early_tasks.push_back(std::move(task));
    }
  }

  std::expected<std::shared_ptr<WindowBackend>, Error> create_window(
      const WindowRequest& request) override {
    return platform().create_window(request);
  }
  std::expected<void, Error> set_app_menu(const Menu& menu) override {
    return platform().set_app_menu(menu);
  }
  int run_loop() override { return platform().run_loop(); }
  void quit(int status) override { platform().quit(status); }
  std::expected<void, Error> open_with_default_handler(const std::string& url) override {
    return platform().open_with_default_handler(url);
  }
  std::expected<std::vector<std::string>, Error> lookup_proxies(const std::string& url) override {
    return platform().lookup_proxies(url);
  }

 private:
  // Any thread, once open_platform has succeeded; before, a misuse of the contract.
  Runtime& platform() const {
    Runtime* platform = m_platform_ready.load(std::memory_order_acquire);
    if (platform == nullptr) {
      throw FatalError("the GTK runtime was used before it was loaded");
    }
    return *platform;
  }

  RuntimeHost& m_host;
  const std::thread::id m_ui_thread;
  std::mutex m_mutex;
  std::vector<std::function<void()>> m_early_tasks;  // guarded by m_mutex
  std::unique_ptr<Runtime> m_platform;               // set under m_mutex, once
  std::atomic<Runtime*> m_platform_ready{nullptr};
};

}  // namespace

std::expected<std::unique_ptr<Runtime>, Error> make_runtime(const AppDefinition&,
                                                            RuntimeHost& host) {
  return std::make_unique<LoadedRuntime>(host);
}

}  // namespace kelvorin::shell::detail
