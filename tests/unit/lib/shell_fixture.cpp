/*
 * Builds the test application the way the program assembles it, with the deep-link and opener
 * plugins, the shell command dispatcher, setup_shell and the page-load hook, and supplies the
 * fakes it runs against. The opener records URLs in the shared OpenedUrls instead of opening them.
 * FakeProbe answers reachability checks and can hold callers at a gate. FakeClock hands out clock
 * functions that all read one shared counter. ShellFixture registers the probe worker and the
 * clock-driven states before start, and reads the deep-link log back from a temporary state
 * directory.
 */
#include "shell_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "lib/connectivity/client_app_url.h"
#include "lib/connectivity/retry_command.h"
#include "lib/main_window/navigation_handlers.h"
#include "lib/main_window/unclicked_hand_overs.h"
#include "lib/main_window/user_gestures.h"
#include "lib/main_window/web_process_recovery.h"
#include "lib/page_load_hook.h"
#include "lib/run_event_handler.h"
#include "lib/sign_in/incoming_links.h"
#include "opener_access.h"
#include "window_shell/fatal_error.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"
#include "window_shell/plugins/opener/opener_plugin.h"

namespace kelvorin::testing_support {
namespace {

// Before main and before any thread: every test sees a loopback base URL.
const bool environment_set = [] {
  ::setenv(CLIENT_APP_URL_VARIABLE, std::string(TEST_BASE).c_str(), 1);
  return true;
}();

// options is captured by value because the setup lambda runs at start, not while this function
// runs; the opener callback shares ownership of opened with the fixture.
shell::Builder assembled(const FixtureOptions& options, const std::shared_ptr<OpenedUrls>& opened) {
  shell::Builder builder;
  builder.plugin(std::make_unique<shell::DeepLinkPlugin>(options.process_args))
      .plugin(std::make_unique<shell::OpenerPlugin>(
          /*link_click_script=*/true,
          [opened](const std::string& url) -> std::expected<void, shell::Error> {
            // The same mutex guards opened_urls' copy, so a reader never sees the vector
            // mid-append.
            std::lock_guard lock(opened->mutex);
            opened->urls.push_back(url);
            return {};
          },
          open_url_from_page))
      .command_dispatcher(dispatch_shell_command)
      .setup([options](const shell::AppHandle& app) {
        return setup_shell(app, SetupOptions{.process_args = options.process_args,
                                             .splash_fallback_delay = options.splash_fallback_delay,
                                             .probe_ahead = options.probe_ahead,
                                             .gpu_renders = options.gpu_renders});
      })
      .on_page_load(page_load_hook(options.release_memory));
  return builder;
}

}  // namespace

bool FakeProbe::answer(std::string_view url) {
  std::unique_lock lock(m_mutex);
  // URL and thread are recorded before the wait, so a probe held at a closed gate already shows in
  // probed() and counts in waiting().
  m_probed.emplace_back(url);
  m_threads.push_back(std::this_thread::get_id());
  ++m_waiting;
  // Bounded, so that a fault that waits for the gate on the UI thread fails instead of
  // hanging the test run.
  if (!m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_gate_open; })) {
    ADD_FAILURE() << "a probe waited at the closed gate for 30 s";
  }
  --m_waiting;
  // reachable is read only after the gate, so a test may change the answer while probes are held.
  return reachable.load();
}

std::vector<std::string> FakeProbe::probed() const {
  std::lock_guard lock(m_mutex);
  return m_probed;
}

bool FakeProbe::probed_on(std::thread::id thread) const {
  std::lock_guard lock(m_mutex);
  return std::ranges::find(m_threads, thread) != m_threads.end();
}

void FakeProbe::close_gate() {
  std::lock_guard lock(m_mutex);
  m_gate_open = false;
}

void FakeProbe::open_gate() {
  {
    std::lock_guard lock(m_mutex);
    m_gate_open = true;
  }
  // Notified after the lock is released, and to all, so every held probe resumes at once.
  m_changed.notify_all();
}

std::size_t FakeProbe::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting;
}

MonotonicClock FakeClock::function() {
  // Each returned function shares m_now, so one advance moves every clock handed out; the count is
  // milliseconds from steady_clock's epoch.
  return [now = m_now] {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now->load()));
  };
}

namespace {

// The program's definition admits the opener's command with mail, telephone and web links,
// and the retry command from the built-in pages; so does this one, for tests of the
// hand-over that a page asks for and of the offline page's retry.
shell::AppDefinition definition() {
  shell::AppDefinition made = shell::testing::test_definition();
  shell::ResolvedAccess access = shell::test::opener_access();
  shell::test::admit_from_builtin_pages(access, {RETRY_CONNECT_COMMAND});
  made.access = std::make_shared<const shell::AccessAuthority>(shell::PermissionCatalogue{},
                                                               std::move(access));
  return made;
}

}  // namespace

ShellFixture::ShellFixture(FixtureOptions options) : app(assembled(options, opened), definition()) {
  (void)environment_set;
  // logs is declared before app in the class, so the temporary directory exists before the app is
  // constructed.
  app.set_log_dir(logs.path() / "state" / "dev.kelvorin.test");
  // Registered first, so the setup step's own registrations keep these.
  if (options.fake_probe) {
    // The probe outlives the worker thread's last task: both hold the shared pointer.
    app.handle().manage<ProbeWorker>(
        [probe = probe](std::string_view url) { return probe->answer(url); });
  }
  // All four time-bound states read the same counter, so one clock.advance moves them together.
  if (options.fake_clock) {
    app.handle().manage<LastDeepLink>(clock.function());
    app.handle().manage<WebProcessEnds>(clock.function());
    app.handle().manage<UnclickedHandOvers>(clock.function());
    app.handle().manage<UserGestures>(clock.function());
  }
}

void ShellFixture::start() { app.start(handle_run_event); }

std::vector<std::string> ShellFixture::opened_urls() const {
  std::lock_guard lock(opened->mutex);
  return opened->urls;
}

std::vector<std::string> ShellFixture::log() const {
  std::vector<std::string> messages;
  for (const auto& line :
       read_lines(logs.path() / "state" / "dev.kelvorin.test" / "deep-link.log")) {
    // The time stamp ends at the first "] "; a line without it is kept with a marker, so a
    // malformed write shows in the test's output instead of vanishing.
    const auto end = line.find("] ");
    messages.push_back(end == std::string::npos ? "<bad line> " + line : line.substr(end + 2));
  }
  return messages;
}

void ShellFixture::run_until(const std::function<bool()>& done) {
  // An ASSERT failure returns only from this helper, so the caller goes on after a missed
  // deadline.
  ASSERT_TRUE(app.run_until(done, std::chrono::seconds(30))) << "condition not reached";
}

void ShellFixture::drain_probe_worker() {
  // Shared ownership because the posted task may still run after a timed-out run_until has
  // returned.
  auto done = std::make_shared<std::atomic<bool>>(false);
  run_on_probe_worker(handle(), [done] { done->store(true); });
  run_until([&] { return done->load(); });
}

shell::testing::TestApp::Operations ShellFixture::operations() const {
  auto all = app.operations();
  // Drops entries whose first field is build, such as the splash build of main, leaving focus,
  // navigate and script entries.
  std::erase_if(all, [](const auto& op) { return op.at(0) == "build"; });
  return all;
}

std::optional<std::string> fatal_error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const shell::FatalError& error) {
    return error.what();
  }
  return std::nullopt;
}

shell::testing::TestApp::Operation navigate_op(std::string_view url) {
  // Entries are name, window label, then URL; focus_op has no third field, which holds only when
  // no activation token is passed.
  return {"navigate", "main", std::string(url)};
}

shell::testing::TestApp::Operation focus_op() { return {"focus", "main"}; }

}  // namespace kelvorin::testing_support
