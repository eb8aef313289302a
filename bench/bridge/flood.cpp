// One window whose remote page (on a loopback server, admitted by the real access table)
// sends bridge calls as fast as it can, or sends none ("quiet", the baseline); then the
// shell navigates the window to a built-in page. run-flood-bench drives it and times the
// UI thread from outside; this program reports its phases on standard output, each line
// "<phase> <CLOCK_MONOTONIC seconds>", and waits for a line on standard input before it
// begins, so that the driver has found its window first.
//
//   bench/bridge/run-flood-bench [BUILD_DIR] [-n N] [--seconds S]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "../../tests/unit/bridge/loopback_server.h"
#include "bench_app.h"
#include "definition/build_app_definition.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

namespace {

using namespace kelvorin::shell;

// Calls go out as the page API sends them, 100 per turn of the page's event loop, each a
// command that the shell answers at once; the page counts the answers.
constexpr std::string_view FLOOD_PAGE = R"(<!doctype html><script>
  const counts = { sent: 0, answered: 0, rejected: 0, errors: {} };
  document.addEventListener('kelvorin-bridge:answer', event => {
    const answer = JSON.parse(event.detail);
    if (answer.ok) { counts.answered++; return; }
    counts.rejected++;
    counts.errors[answer.error] = (counts.errors[answer.error] || 0) + 1;
  });
  function burst() {
    for (let i = 0; i < 100; i++) {
      document.dispatchEvent(new CustomEvent('kelvorin-bridge:call', { detail: JSON.stringify(
          { id: counts.sent++, command: 'retry_connect', args: null }) }));
    }
    setTimeout(burst, 0);
  }
  if (location.hash === '#flood') burst();
  document.title = 'running';
</script>)";

double now_s() {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

void report(std::string_view phase, const std::string& detail = {}) {
  std::printf("%.*s %.6f%s%s\n", static_cast<int>(phase.size()), phase.data(), now_s(),
              detail.empty() ? "" : " ", detail.c_str());
  std::fflush(stdout);
}

WebKitWebView* main_view() {
  WebKitWebView* view = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr && view == nullptr; item = item->next) {
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(item->data));
    if (box == nullptr || !GTK_IS_CONTAINER(box)) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    if (children != nullptr && WEBKIT_IS_WEB_VIEW(children->data)) {
      view = WEBKIT_WEB_VIEW(children->data);
    }
    g_list_free(children);
  }
  g_list_free(toplevels);
  return view;
}

std::string title() {
  WebKitWebView* view = main_view();
  const char* text = view != nullptr ? webkit_web_view_get_title(view) : nullptr;
  return text != nullptr ? text : "";
}

void pump_until(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

// Runs the loop for `seconds`.
void pump_for(double seconds) {
  bool over = false;
  g_timeout_add(
      static_cast<guint>(seconds * 1000),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &over);
  pump_until([&] { return over; });
}

// The page's own counts, read in its world.
std::string page_counts() {
  std::string counts;
  bool done = false;
  struct Result {
    std::string* counts;
    bool* done;
  } result{&counts, &done};
  webkit_web_view_evaluate_javascript(
      main_view(), "JSON.stringify(counts)", -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* async, gpointer data) {
        auto* into = static_cast<Result*>(data);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), async, nullptr);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          *into->counts = text;
          g_free(text);
          g_object_unref(value);
        }
        *into->done = true;
      },
      &result);
  pump_until([&] { return done; });
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const bool flood = argc > 1 && std::string_view(argv[1]) == "flood";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;

  kelvorin::shell::test::LoopbackServer server("127.0.0.1",
                                               {{"/page.html", std::string(FLOOD_PAGE)}});
  AppDefinition definition =
      kelvorin::definition::build_app_definition(kelvorin::definition::make_page_table());

  long calls = 0;
  Builder builder;
  builder.command_dispatcher([&calls](CommandCall call) {
    if (call.name != "retry_connect") return false;
    ++calls;
    call.answer.resolve(true);
    return true;
  });
  auto app =
      kelvorin::bench::start_bench_app(std::move(builder), std::move(definition), "index.html");
  if (!app) return 1;
  auto window = app->handle().get_window("main");
  pump_until([] {
    WebKitWebView* view = main_view();
    return view != nullptr && gtk_widget_get_mapped(GTK_WIDGET(view)) &&
           !webkit_web_view_is_loading(view);
  });
  report("ready");

  // The driver's go-ahead.
  char line[16];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 1;

  const std::string page = server.origin() + "/page.html" + (flood ? "#flood" : "#quiet");
  if (!window->navigate(*kelvorin::url::Url::parse(page))) return 1;
  pump_until([] { return title() == "running"; });
  report("running");
  pump_for(seconds);
  const std::string counts = page_counts();
  const long handled = calls;
  report("leaving");
  if (!window->navigate(*kelvorin::url::Url::parse("kelvorin-shell://localhost/offline.html"))) {
    return 1;
  }
  pump_until([] {
    const char* uri = webkit_web_view_get_uri(main_view());
    return uri != nullptr && std::string_view(uri).starts_with("kelvorin-shell:") &&
           !webkit_web_view_is_loading(main_view());
  });
  report("left", "{\"handled\":" + std::to_string(handled) + ",\"page\":" + counts + "}");
  detail::core_of(app->handle()).shut_down();
  return 0;
}
