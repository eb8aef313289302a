/*
 * An in-memory runtime for tests. Tasks posted from any thread wait in a mutex-guarded deque until
 * the test drains them with run_one or run_loop takes them; quit wakes run_loop, which returns the
 * exit status once the queue is empty. Each window made by create_window is a TestWindow that
 * appends its operations, with its label placed second, to one shared Recorder, and that Recorder
 * answers any failure a test set for that (op, label) pair. The runtime keeps only weak references
 * to its windows. The log directory, proxy lookup and menu refusal are values the test sets, read
 * under the same lock.
 */
#include "window_shell/testing/test_runtime.h"

#include <unistd.h>

#include <atomic>

namespace kelvorin::shell::testing {

std::expected<void, Error> Recorder::record(std::vector<std::string> operation) {
  std::lock_guard lock(m_mutex);
  // at() throws std::out_of_range when the operation has fewer than two items, so every caller
  // must pass the op name and the label first.
  std::pair<std::string, std::string> key{operation.at(0), operation.at(1)};
  // The operation is logged before the failure check, so a failed operation still shows in
  // operations().
  m_operations.push_back(std::move(operation));
  if (auto failure = m_failures.find(key); failure != m_failures.end()) {
    return std::unexpected(failure->second);
  }
  return {};
}

std::vector<std::vector<std::string>> Recorder::operations() const {
  std::lock_guard lock(m_mutex);
  return m_operations;
}

void Recorder::clear() {
  std::lock_guard lock(m_mutex);
  m_operations.clear();
}

void Recorder::fail(std::string op, std::string label, Error error) {
  std::lock_guard lock(m_mutex);
  // A second fail for the same pair replaces the earlier error.
  m_failures.insert_or_assign({std::move(op), std::move(label)}, std::move(error));
}

void Recorder::succeed(const std::string& op, const std::string& label) {
  std::lock_guard lock(m_mutex);
  m_failures.erase({op, label});
}

TestWindow::TestWindow(detail::RuntimeHost& host, Recorder& recorder,
                       const detail::WindowRequest& request)
    : m_host(host),
      m_recorder(recorder),
      m_settings(request.settings),
      m_page_scripts(request.page_scripts),
      m_url(request.start_url) {}

std::expected<void, Error> TestWindow::record(std::vector<std::string> operation) {
  // Places the label after the op name: {"navigate", url} becomes {"navigate", "main", url}, the
  // order Recorder::record keys on.
  operation.insert(operation.begin() + 1, m_settings.label);
  auto result = m_recorder.record(std::move(operation));
  // A closed window still logs the operation. A failure set by the test is returned before the
  // closed-window error, since only a successful record reaches this check.
  if (result && m_closed) return std::unexpected(Error("the window has closed"));
  return result;
}

std::expected<void, Error> TestWindow::focus() {
  // The activation token that the GTK window would pass on shows as an argument.
  if (auto token = m_host.take_activation_token()) return record({"focus", std::move(*token)});
  // With no token pending, the record is just {"focus", label}.
  return record({"focus"});
}

std::expected<void, Error> TestWindow::navigate(const url::Url& url) {
  auto result = record({"navigate", std::string(url.href())});
  // The URL moves only when the recorder accepted the navigation, so a failed navigate leaves the
  // shown URL unchanged.
  if (result) m_url = url;
  return result;
}

std::expected<void, Error> TestWindow::reload() { return record({"reload"}); }

std::expected<void, Error> TestWindow::eval(const std::string& script) {
  return record({"eval", script});
}

std::expected<url::Url, Error> TestWindow::url() {
  if (m_closed) return std::unexpected(Error("the window has closed"));
  return m_url;
}

std::expected<void, Error> TestWindow::minimize() { return record({"minimize"}); }

std::expected<void, Error> TestWindow::toggle_maximize() {
  auto result = record({"toggle_maximize"});
  // Flips only on success; a failed toggle keeps the old state.
  if (result) m_maximized = !m_maximized;
  return result;
}

std::expected<bool, Error> TestWindow::is_maximized() {
  // The query itself is recorded and can be made to fail like any other operation.
  if (auto result = record({"is_maximized"}); !result) return std::unexpected(result.error());
  return m_maximized;
}

std::expected<void, Error> TestWindow::close() {
  auto result = record({"close"});
  // A successful close runs destroy, which reports the window gone to the host; a failed close
  // leaves the window open.
  if (result) destroy();
  return result;
}

std::expected<void, Error> TestWindow::start_dragging() { return record({"start_dragging"}); }

void TestWindow::destroy() {
  // Makes destroy idempotent: the host hears window_destroyed at most once per window, however
  // many times destroy is reached.
  if (m_closed) return;
  m_closed = true;
  m_host.window_destroyed(m_settings.label);
}

TestRuntime::TestRuntime(detail::RuntimeHost& host)
    : m_host(host), m_ui_thread(std::this_thread::get_id()) {}

bool TestRuntime::is_ui_thread() const { return std::this_thread::get_id() == m_ui_thread; }

void TestRuntime::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
  }
  // Notifies after releasing the lock; this wakes run_loop if it is waiting.
  m_posted.notify_all();
}

bool TestRuntime::run_one() {
  std::function<void()> task;
  {
    std::lock_guard lock(m_mutex);
    if (m_queue.empty()) return false;
    task = std::move(m_queue.front());
    m_queue.pop_front();
  }
  // The task runs outside the lock, so it may post more tasks without deadlock; those run on later
  // calls.
  task();
  return true;
}

std::expected<std::shared_ptr<detail::WindowBackend>, Error> TestRuntime::create_window(
    const detail::WindowRequest& request) {
  // The window exists before its build is recorded. If the test made "build" fail, the window is
  // dropped and never registered.
  auto window = std::make_shared<TestWindow>(m_host, m_recorder, request);
  if (auto built = m_recorder.record(
          {"build", request.settings.label, std::string(request.start_url.href())});
      !built) {
    return std::unexpected(built.error());
  }
  std::lock_guard lock(m_mutex);
  // A window whose label is already registered replaces the old entry.
  m_windows.insert_or_assign(request.settings.label, window);
  return window;
}

std::expected<void, Error> TestRuntime::set_app_menu(const Menu& menu) {
  std::lock_guard lock(m_mutex);
  // A refusal leaves the previously installed menu as it was.
  if (m_menu_refusal) return std::unexpected(*m_menu_refusal);
  m_menu = menu;
  return {};
}

int TestRuntime::run_loop() {
  // loop_ready runs before any queued task.
  m_host.loop_ready();
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      // Sleeps until a task is posted or quit sets a status.
      m_posted.wait(lock, [this] { return !m_queue.empty() || m_exit_status; });
      // Queued tasks are drained before the exit status is honoured: quit(0) with two tasks
      // pending runs both, then returns 0.
      if (m_queue.empty()) return *m_exit_status;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    task();
  }
}

std::expected<void, Error> TestRuntime::open_platform(const AppDefinition&) { return {}; }

std::expected<void, Error> TestRuntime::open_with_default_handler(const std::string&) {
  return std::unexpected(Error("this runtime has no default handlers"));
}

void TestRuntime::quit(int status) {
  {
    std::lock_guard lock(m_mutex);
    m_exit_status = status;
  }
  m_posted.notify_all();
}

std::expected<std::filesystem::path, Error> TestRuntime::app_log_dir(
    std::string_view identifier) const {
  std::lock_guard lock(m_mutex);
  if (m_log_dir) return *m_log_dir;
  // Shared by every runtime in the process. Together with the pid it gives each runtime its own
  // folder, e.g. kelvorin-test-<pid>-1, then -2 for the next one. The directory is not created
  // here.
  static std::atomic<unsigned> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("kelvorin-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter)) /
             identifier;
  // Cached: later calls return this same path, even when they pass another identifier.
  m_log_dir = dir;
  return dir;
}

TestWindow* TestRuntime::window(std::string_view label) {
  std::lock_guard lock(m_mutex);
  auto found = m_windows.find(label);
  if (found == m_windows.end()) return nullptr;
  // Also null when the window is registered but no longer held by anyone.
  return found->second.lock().get();
}

void TestRuntime::set_log_dir(std::expected<std::filesystem::path, Error> dir) {
  std::lock_guard lock(m_mutex);
  m_log_dir = std::move(dir);
}

std::expected<std::vector<std::string>, Error> TestRuntime::lookup_proxies(const std::string& url) {
  std::shared_ptr<const ProxyLookup> lookup;
  {
    std::lock_guard lock(m_mutex);
    // Copies the shared_ptr so that a concurrent set_proxy_lookup cannot destroy the function
    // while it runs.
    lookup = m_proxy_lookup;
  }
  // Called outside the lock: a test's lookup may block, to hold a probe.
  if (!lookup) return std::vector<std::string>{"direct://"};
  return (*lookup)(url);
}

void TestRuntime::set_proxy_lookup(ProxyLookup lookup) {
  std::lock_guard lock(m_mutex);
  m_proxy_lookup = lookup ? std::make_shared<const ProxyLookup>(std::move(lookup)) : nullptr;
}

std::optional<int> TestRuntime::exit_status() const {
  std::lock_guard lock(m_mutex);
  return m_exit_status;
}

std::optional<Menu> TestRuntime::app_menu() const {
  std::lock_guard lock(m_mutex);
  return m_menu;
}

void TestRuntime::set_menu_refusal(std::optional<Error> error) {
  std::lock_guard lock(m_mutex);
  m_menu_refusal = std::move(error);
}

}  // namespace kelvorin::shell::testing
