#pragma once

// The shell's own behaviour on the in-memory runtime: an application assembled as run()
// assembles it, with a fake reachability probe, a fake monotonic clock and the diagnostic
// log in a temporary directory.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/connectivity/probe_worker.h"
#include "lib/shared_states.h"
#include "lib/startup/setup.h"
#include "lib/startup/startup_memory.h"
#include "url/url.h"
#include "test_dirs.h"
#include "window_shell/testing/test_app.h"

namespace kelvorin::testing_support {

// The base URL every test runs with (set in the environment before main): loopback only.
inline constexpr std::string_view TEST_BASE = "http://127.0.0.1:9";
inline constexpr std::string_view PROGRAM_PATH = "/usr/bin/kelvorin-desktop";

// Answers from `reachable`, records what it was asked, and can hold callers at a gate.
class FakeProbe {
 public:
  std::atomic<bool> reachable{true};

  // The probe's answer for `url`. Any thread.
  bool answer(std::string_view url);
  std::vector<std::string> probed() const;
  // Whether any probe ran on the thread that made the fixture (the UI thread).
  bool probed_on(std::thread::id thread) const;
  // While closed, probes wait (after recording their URL) until it opens.
  void close_gate();
  void open_gate();
  std::size_t waiting() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_probed;
  std::vector<std::thread::id> m_threads;
  bool m_gate_open = true;
  std::size_t m_waiting = 0;
};

class FakeClock {
 public:
  MonotonicClock function();
  void advance(std::chrono::milliseconds by) { *m_now += by.count(); }

 private:
  std::shared_ptr<std::atomic<long long>> m_now = std::make_shared<std::atomic<long long>>(0);
};

// Makes a `Counter` on a fake clock and calls `ask` on it at each of `times` (from 0, in
// order): its answers, in order. For the tables of the time-bound records.
template <typename Counter, typename Ask>
auto answers_at(const std::vector<std::chrono::milliseconds>& times, Ask ask) {
  FakeClock clock;
  Counter counter(clock.function());
  std::vector<decltype(ask(counter))> answers;
  std::chrono::milliseconds now{0};
  for (auto at : times) {
    clock.advance(at - now);
    now = at;
    answers.push_back(ask(counter));
  }
  return answers;
}

struct FixtureOptions {
  std::vector<std::string> process_args{std::string(PROGRAM_PATH)};
  // No fallback thread unless a test asks for one.
  std::optional<std::chrono::milliseconds> splash_fallback_delay = std::nullopt;
  bool fake_clock = true;
  bool fake_probe = true;
  // Off, so that tests count only the probes of the roads they drive.
  bool probe_ahead = false;
  // What the program's GPU detection would have answered.
  bool gpu_renders = true;
  // What the page-load hook runs to let start-up's memory go.
  std::function<void()> release_memory = return_freed_heap_pages;
};

// What the fixture's system opener was asked to open, in order.
struct OpenedUrls {
  std::mutex mutex;
  std::vector<std::string> urls;
};

class ShellFixture {
 public:
  explicit ShellFixture(FixtureOptions options = {});

  // The setup step and the ready event, as the event loop runs them.
  void start();

  shell::AppHandle handle() const { return app.handle(); }
  // The log's messages, without their time stamps.
  std::vector<std::string> log() const;
  // Runs the UI queue until `done` holds; fails the test after a generous deadline.
  void run_until(const std::function<bool()>& done);
  // Runs the UI queue until every task posted to the probe worker so far has run.
  void drain_probe_worker();

  // The window operations since the start, without the build.
  shell::testing::TestApp::Operations operations() const;

  TemporaryDirectory logs;
  std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
  std::shared_ptr<OpenedUrls> opened = std::make_shared<OpenedUrls>();
  // The URLs handed to the default handler so far.
  std::vector<std::string> opened_urls() const;
  FakeClock clock;
  shell::testing::TestApp app;
};

// Leaves `mutex` poisoned, as a holder cut short by an exception does.
template <class T>
void poison(PoisonableMutex<T>& mutex) {
  try {
    auto guard = mutex.lock();
    throw std::runtime_error("cut short");
  } catch (const std::runtime_error&) {
  }
}

// The text of the unrecoverable error that `action` throws, or nothing when it returns.
std::optional<std::string> fatal_error_of(const std::function<void()>& action);

// `text` parsed; throws std::invalid_argument when it is no URL.
inline url::Url parsed(std::string_view text) {
  auto url = url::Url::parse(text);
  if (!url) throw std::invalid_argument(std::string(text));
  return *url;
}

// The operations of navigating window "main" to `url` and focusing it.
shell::testing::TestApp::Operation navigate_op(std::string_view url);
shell::testing::TestApp::Operation focus_op();

// The remote road's shared states, read and written as the roads do.
inline void deposit(const shell::AppHandle& app, std::string target) {
  *app.try_state<PendingAuthNavigation>()->slot.lock() = std::move(target);
}
inline std::optional<std::string> slot_of(const shell::AppHandle& app) {
  return *app.try_state<PendingAuthNavigation>()->slot.lock();
}
inline bool started(const shell::AppHandle& app) {
  return app.try_state<RemoteNavigationStarted>()->started.load();
}

}  // namespace kelvorin::testing_support
