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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "../../tests/unit/bridge/loopback_server.h"
#include "bench_app.h"
#include "gtk_test_support.h"
#include "definition/build_app_definition.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

namespace {

using namespace kelvorin::shell;

// Each mode of the page sends what a hostile page would and counts the answers: "flood"
// small calls that the shell answers at once, 100 per turn of the page's event loop, more
// than the bridge lets wait; "big" calls with 1 MB of arguments, "emit" events of 0.9 MB to
// an event that the page listens to and "over" calls of 15 MB (over the shell's limit), each
// kept at a number under way that the bridge lets wait (so that the page's own memory stays
// within reach); "listen" subscriptions to ever new events whose names take 1 MB each, kept
// likewise; "huge" one call of 256 MiB every 3 s; "quiet" nothing.
constexpr std::string_view FLOOD_PAGE = R"(<!doctype html><script>
  const counts = { sent: 0, answered: 0, rejected: 0, events: 0, errors: {} };
  const mode = location.hash.slice(1);
  let refill = () => {};
  document.addEventListener('kelvorin-bridge:answer', event => {
    const answer = JSON.parse(event.detail);
    if (answer.ok) counts.answered++;
    else {
      counts.rejected++;
      counts.errors[answer.error] = (counts.errors[answer.error] || 0) + 1;
    }
    refill();
  });
  document.addEventListener('kelvorin-bridge:event', () => { counts.events++; });
  function call(command, args) {
    document.dispatchEvent(new CustomEvent('kelvorin-bridge:call', { detail: JSON.stringify(
        { id: counts.sent++, command: command, args: args }) }));
  }
  function burst() {
    for (let i = 0; i < 100; i++) call('retry_connect', null);
    setTimeout(burst, 0);
  }
  // Keeps `pending` calls unanswered for as long as the page runs, topped up once a turn.
  function keep(pending, command, args) {
    let due = false;
    const fill = () => {
      due = false;
      while (counts.sent - counts.answered - counts.rejected < pending) call(command, args());
    };
    refill = () => {
      if (!due) setTimeout(fill, 0);
      due = true;
    };
    fill();
  }
  const text = bytes => 'x'.repeat(bytes);
  function start() {
    if (mode === 'flood') burst();
    if (mode === 'big') keep(64, 'retry_connect', () => ({ data: text(1000000) }));
    if (mode === 'over') keep(40, 'retry_connect', () => ({ data: text(15000000) }));
    if (mode === 'listen') {
      const name = text(1000000);
      keep(64, 'plugin:event|listen', () => ({ event: counts.sent + name, handler: counts.sent }));
    }
    if (mode === 'emit') {
      keep(64, 'plugin:event|emit', () => ({ event: 'flood', payload: text(900000) }));
    }
    if (mode === 'huge') {
      (function once() {
        call('retry_connect', { data: text(256 << 20) });
        setTimeout(once, 3000);
      })();
    }
    document.title = 'running';
  }
  if (mode === 'emit') {
    document.addEventListener('kelvorin-bridge:answer', function listening(event) {
      if (JSON.parse(event.detail).id !== 'listen') return;
      document.removeEventListener('kelvorin-bridge:answer', listening);
      start();
    });
    document.dispatchEvent(new CustomEvent('kelvorin-bridge:call', { detail: JSON.stringify(
        { id: 'listen', command: 'plugin:event|listen', args: { event: 'flood', handler: 1 } }) }));
  } else {
    start();
  }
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

std::string title() { return kelvorin::shell::test::title_of(main_view()); }

// Every wait has a deadline, so that a run that sticks ends with a message rather than
// leaving the driver waiting for a phase that never comes.
void pump_until(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(300)) {
  if (kelvorin::shell::test::spin_until(done, limit)) return;
  std::fprintf(stderr, "bridge_flood: a wait passed its %lld s\n",
               static_cast<long long>(limit.count()));
  std::exit(1);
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
  pump_until([&] { return over; }, std::chrono::seconds(static_cast<long long>(seconds) + 300));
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
  const std::string mode = argc > 1 ? argv[1] : "quiet";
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

  const std::string page = server.origin() + "/page.html#" + mode;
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
