/*
 * Drives an application built on the testing runtime from test code. make_runtime hands the
 * builder a TestRuntime, and try_build recovers it from the app core. TestApp then delivers run
 * events and runs posted tasks. It plays the engine's part for windows, navigation, commands and
 * permissions by calling the same decision functions and handlers that the window settings hold.
 * Operations recorded by the runtime can be read, cleared or made to fail, and the log directory,
 * menu refusal and proxy answers are set on the runtime.
 */
#include "window_shell/testing/test_app.h"

#include "window_shell/bridge/calling_page_check.h"
#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/fatal_error.h"
#include "window_shell/testing/test_runtime.h"

namespace kelvorin::shell::detail {

std::expected<std::unique_ptr<Runtime>, Error> make_runtime(const AppDefinition&,
                                                            RuntimeHost& host) {
  // Every app built in a program that links this file gets a TestRuntime; try_build depends on
  // that.
  return std::make_unique<testing::TestRuntime>(host);
}

}  // namespace kelvorin::shell::detail

namespace kelvorin::shell::testing {

namespace {

url::Url parse_or_throw(std::string_view text) {
  auto parsed = url::Url::parse(text);
  // A URL that does not parse throws std::invalid_argument instead of reaching the code under
  // test.
  if (!parsed) throw std::invalid_argument("not a URL: " + std::string(text));
  return *parsed;
}

}  // namespace

AppDefinition test_definition(std::shared_ptr<const PageProvider> pages) {
  AppDefinition definition;
  definition.config.product_name = "Kelvorin";
  definition.config.version = "1.1.3";
  definition.config.identifier = "dev.kelvorin.test";
  definition.package.name = "Kelvorin";
  definition.package.version = {1, 1, 3, "", ""};
  definition.pages = std::move(pages);
  return definition;
}

TestApp::TestApp(std::shared_ptr<detail::AppCore> core, TestRuntime* runtime)
    : m_core(std::move(core)), m_runtime(runtime) {}

// Throws FatalError with the build error's message where try_build would return that error.
TestApp::TestApp(Builder builder, AppDefinition definition) {
  auto built = try_build(std::move(builder), std::move(definition));
  if (!built) throw FatalError("error while building the test app", built.error().message);
  *this = std::move(*built);
}

std::expected<TestApp, Error> TestApp::try_build(Builder builder, AppDefinition definition) {
  auto app = builder.build(std::move(definition));
  if (!app) return std::unexpected(app.error());
  AppHandle handle = app->handle();
  // The runtime is reached through the core. A failed cast to TestRuntime means another
  // make_runtime was linked in.
  auto* runtime = dynamic_cast<TestRuntime*>(&detail::core_of(handle).runtime());
  if (runtime == nullptr) {
    return std::unexpected(Error("the program links a runtime other than the testing one"));
  }
  // Log directories then come from the TestRuntime, which set_log_dir controls, not from the
  // process environment.
  detail::core_of(handle).set_log_dir_source(
      [runtime](std::string_view identifier) { return runtime->app_log_dir(identifier); });
  return TestApp(detail::core_of(handle).shared_from_this(), runtime);
}

TestApp::TestApp(TestApp&&) noexcept = default;
TestApp& TestApp::operator=(TestApp&&) noexcept = default;

TestApp::~TestApp() {
  // A moved-from TestApp holds no core and shuts nothing down.
  if (m_core) m_core->shut_down();
}

AppHandle TestApp::handle() const { return m_core->handle(); }

void TestApp::start(RunEventHandler handler) {
  m_core->set_run_event_handler(std::move(handler));
  m_core->loop_ready();
}

void TestApp::send(const RunEvent& event) { m_core->deliver(event); }

std::size_t TestApp::run_until_idle() {
  std::size_t ran = 0;
  while (m_runtime->run_one()) ++ran;
  return ran;
}

// Checks `done` before each task and sleeps 1 ms when nothing is queued instead of spinning. For
// example, a 100 ms deadline with an idle queue checks `done` about 100 times, then answers false.
bool TestApp::run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!m_runtime->run_one()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TestApp::Operations TestApp::operations() const { return m_runtime->recorder().operations(); }

void TestApp::clear_operations() { m_runtime->recorder().clear(); }

void TestApp::fail(std::string_view op, std::string_view label, Error error) {
  m_runtime->recorder().fail(std::string(op), std::string(label), std::move(error));
}

void TestApp::succeed(std::string_view op, std::string_view label) {
  m_runtime->recorder().succeed(std::string(op), std::string(label));
}

namespace {

TestWindow& open_window(TestRuntime& runtime, std::string_view label) {
  TestWindow* window = runtime.window(label);
  // A closed window counts as missing, so the per-window helpers below throw for it.
  if (window == nullptr || window->closed()) {
    throw std::invalid_argument("no open window labelled " + std::string(label));
  }
  return *window;
}

}  // namespace

const WindowSettings* TestApp::window_settings(std::string_view label) const {
  TestWindow* window = m_runtime->window(label);
  // Answers null for a missing or closed window instead of throwing like the action helpers.
  return window == nullptr || window->closed() ? nullptr : &window->settings();
}

std::optional<std::string> TestApp::window_url(std::string_view label) const {
  TestWindow* window = m_runtime->window(label);
  if (window == nullptr || window->closed()) return std::nullopt;
  return std::string(window->url()->href());
}

void TestApp::close_window(std::string_view label) {
  TestWindow& window = open_window(*m_runtime, label);
  // Delivers CloseRequested while the window still exists, then destroys it, as the event promises
  // that the window closes right after.
  m_core->deliver(run_event::WindowEvent{.label = std::string(label),
                                         .kind = run_event::WindowEventKind::CloseRequested});
  window.destroy();
}

void TestApp::page_load(std::string_view label, std::string_view url, PageLoadKind kind) {
  open_window(*m_runtime, label);
  m_core->page_load(std::string(label), PageLoadEvent{parse_or_throw(url), kind});
}

bool TestApp::navigation_requested(std::string_view label, std::string_view url,
                                   const PageNavigation& how) {
  // Parsed only to reject a malformed URL; the decisions take the text.
  parse_or_throw(url);
  const WindowSettings& settings = open_window(*m_runtime, label).settings();
  // A click counts as user input before the decision, so the window's input handler runs first.
  if (how.clicked) user_input(label);
  // Load and Refuse settle the answer at once. LoadUntilAnswered leaves it to the response when
  // `how.answered` says there is one; otherwise the load is treated as failed and answers false.
  switch (decide_navigation_start(settings, url, how.clicked)) {
    case NavigationStart::Load:
      return true;
    case NavigationStart::Refuse:
      return false;
    case NavigationStart::LoadUntilAnswered:
      break;
  }
  if (how.answered) return decide_navigation_response(settings, url, how.main_frame);
  // The engine reports failed loads of the main frame only.
  if (how.main_frame) (void)decide_navigation_failure(settings, url);
  return false;
}

void TestApp::user_input(std::string_view label) {
  if (const auto& handler = open_window(*m_runtime, label).settings().on_user_input) handler();
}

bool TestApp::load_failed(std::string_view label, std::string_view url, LoadFailureCause cause,
                          std::string_view reason) {
  return decide_load_failure(open_window(*m_runtime, label).settings(), url, cause, reason);
}

NewWindowAnswer TestApp::new_window_requested(std::string_view label, std::string_view url,
                                              const NewWindowFeatures& features) {
  const auto& handler = open_window(*m_runtime, label).settings().on_new_window;
  if (features.clicked) user_input(label);
  // When the window settings hold no handler, every new window is denied.
  if (!handler) return NewWindowAnswer::deny();
  return handler(parse_or_throw(url), features);
}

void TestApp::web_process_ended(std::string_view label, WebProcessEnd reason) {
  const TestWindow& window = open_window(*m_runtime, label);
  // The run event goes out before the window's own process-end handler runs.
  m_core->deliver(
      run_event::WebViewEvent{std::string(label), run_event::WebViewEventKind::ProcessTerminated});
  if (const auto& handler = window.settings().on_web_process_end) handler(reason);
}

void TestApp::download_refused(std::string_view label, const RefusedDownload& download) {
  if (const auto& handler = open_window(*m_runtime, label).settings().on_refused_download) {
    handler(download);
  }
}

std::optional<TestApp::CommandAnswer> TestApp::call_command(std::string_view label,
                                                            std::string name, nlohmann::json args) {
  // A built-in page of the window makes the call, as the page API would write it, so that
  // it takes the program's one road: decoding, the calling page, admission, routing.
  const std::string page(builtin_url("index.html")->href());
  // The origin the bridge checks is derived from the built-in page's URL, as it would be for a
  // real call from that page.
  const std::string origin = bridge::document_origin_of(*url::Url::parse(page));
  // Compact dump with the replace error handler: invalid UTF-8 in the arguments becomes
  // replacement characters instead of throwing.
  const std::string text =
      nlohmann::json{{"id", 1}, {"command", std::move(name)}, {"args", std::move(args)}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Shared, so the answer callback can outlive this call if the deadline passes first.
  auto reply = std::make_shared<std::optional<std::string>>();
  m_core->bridge().receive(bridge::IncomingCall{std::string(label), std::string(label), page, page,
                                                origin, "test-document", text},
                           [reply](std::string answer) { *reply = std::move(answer); });
  // Answers reach the caller on the UI thread, which is this one.
  if (!run_until([&] { return reply->has_value(); })) return std::nullopt;
  // The reply is a JSON object: `ok` true carries `value`, else `error` holds the message. A
  // missing field gives null or an empty string.
  const auto answer = nlohmann::json::parse(**reply);
  if (answer.value("ok", false)) return CommandAnswer(answer.value("value", nlohmann::json()));
  return CommandAnswer(std::unexpect, answer.value("error", std::string()));
}

void TestApp::activate(std::string activation_token) {
  m_core->activate(std::move(activation_token));
}

bool TestApp::permission_requested(std::string_view label, const PermissionRequest& request) {
  return answer_permission(open_window(*m_runtime, label).settings().on_permission, request);
}

std::optional<Menu> TestApp::app_menu() const { return m_runtime->app_menu(); }

void TestApp::refuse_app_menu(Error error) { m_runtime->set_menu_refusal(std::move(error)); }

void TestApp::accept_app_menu() { m_runtime->set_menu_refusal(std::nullopt); }

void TestApp::set_log_dir(std::expected<std::filesystem::path, Error> dir) {
  m_runtime->set_log_dir(std::move(dir));
}

void TestApp::set_proxy_lookup(
    std::function<std::expected<std::vector<std::string>, Error>(const std::string& url)> lookup) {
  m_runtime->set_proxy_lookup(std::move(lookup));
}

std::optional<int> TestApp::exit_status() const { return m_runtime->exit_status(); }

}  // namespace kelvorin::shell::testing
