#pragma once

// The in-memory runtime behind TestApp: a UI queue that the test drives, windows that
// record what is done to them.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "window_shell/detail/runtime.h"

namespace kelvorin::shell::testing {

// The operations log and the failures a test asked for; shared by the runtime and its
// windows. Any thread.
class Recorder {
 public:
  // Records {op, label, args...} and answers the failure set for (op, label), if any.
  std::expected<void, Error> record(std::vector<std::string> operation);
  std::vector<std::vector<std::string>> operations() const;
  void clear();
  void fail(std::string op, std::string label, Error error);
  void succeed(const std::string& op, const std::string& label);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::vector<std::string>> m_operations;
  std::map<std::pair<std::string, std::string>, Error> m_failures;
};

class TestWindow final : public detail::WindowBackend {
 public:
  TestWindow(detail::RuntimeHost& host, Recorder& recorder, const detail::WindowRequest& request);

  std::expected<void, Error> focus() override;
  std::expected<void, Error> navigate(const url::Url& url) override;
  std::expected<void, Error> reload() override;
  std::expected<void, Error> eval(const std::string& script) override;
  std::expected<url::Url, Error> url() override;
  std::expected<void, Error> minimize() override;
  std::expected<void, Error> toggle_maximize() override;
  std::expected<bool, Error> is_maximized() override;
  std::expected<void, Error> close() override;
  std::expected<void, Error> start_dragging() override;

  const WindowSettings& settings() const { return m_settings; }
  const std::vector<std::string>& page_scripts() const { return m_page_scripts; }
  bool closed() const { return m_closed; }
  // The window goes away: Destroyed is delivered and later operations fail.
  void destroy();

 private:
  std::expected<void, Error> record(std::vector<std::string> operation);

  detail::RuntimeHost& m_host;
  Recorder& m_recorder;
  WindowSettings m_settings;
  std::vector<std::string> m_page_scripts;
  url::Url m_url;
  bool m_maximized = false;
  bool m_closed = false;
};

class TestRuntime final : public detail::Runtime {
 public:
  explicit TestRuntime(detail::RuntimeHost& host);

  // No platform to open: succeeds.
  std::expected<void, Error> open_platform(const AppDefinition& definition) override;
  bool is_ui_thread() const override;
  void post(std::function<void()> task) override;
  std::expected<std::shared_ptr<detail::WindowBackend>, Error> create_window(
      const detail::WindowRequest& request) override;
  std::expected<void, Error> set_app_menu(const Menu& menu) override;
  int run_loop() override;
  void quit(int status) override;
  // There is no desktop to hand URLs to: always an error.
  std::expected<void, Error> open_with_default_handler(const std::string& url) override;
  // The log directory that the test set, else a folder of this runtime's own (not made).
  std::expected<std::filesystem::path, Error> app_log_dir(std::string_view identifier) const;
  std::expected<std::vector<std::string>, Error> lookup_proxies(const std::string& url) override;

  // Runs one queued task; false when the queue is empty.
  bool run_one();
  Recorder& recorder() { return m_recorder; }
  TestWindow* window(std::string_view label);
  void set_log_dir(std::expected<std::filesystem::path, Error> dir);
  using ProxyLookup =
      std::function<std::expected<std::vector<std::string>, Error>(const std::string& url)>;
  void set_proxy_lookup(ProxyLookup lookup);
  std::optional<int> exit_status() const;
  std::optional<Menu> app_menu() const;
  // Nothing: menus are installed; an error: they are refused with it.
  void set_menu_refusal(std::optional<Error> error);

 private:
  detail::RuntimeHost& m_host;
  const std::thread::id m_ui_thread;
  Recorder m_recorder;
  mutable std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_queue;
  std::optional<int> m_exit_status;
  mutable std::optional<std::expected<std::filesystem::path, Error>> m_log_dir;
  std::map<std::string, std::weak_ptr<TestWindow>, std::less<>> m_windows;
  std::optional<Menu> m_menu;
  std::optional<Error> m_menu_refusal;
  std::shared_ptr<const ProxyLookup> m_proxy_lookup;
};

}  // namespace kelvorin::shell::testing
