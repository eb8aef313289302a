// The floor: a bare GTK 3 window with one WebKitGTK web view, all defaults, that loads the
// page with webkit_web_view_load_html, or the URL given. Prints LOADED on the first
// load-finished and keeps running. With --sandbox, the web process runs in WebKit's
// sandbox, as the shell's does. With --no-compositing, the view's hardware-acceleration
// policy is NEVER, the drawing setting the shell chooses on a machine without a GPU: the
// floor that the shell's start-up and memory are held to.
//
//     webkit_bare_startup [--sandbox] [--no-compositing] [[--url] URL]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bench_page.h"
#include "report.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* url = nullptr;
  bool compositing = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sandbox") {
      webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
    } else if (arg == "--no-compositing") {
      compositing = false;
    } else if (arg == "--url" && i + 1 < argc) {
      url = argv[++i];
    } else {
      url = argv[i];
    }
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  if (!compositing) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     static bool reported = false;
                     if (event == WEBKIT_LOAD_FINISHED && !reported) {
                       reported = true;
                       kelvorin::bench::report_loaded();
                     }
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (url != nullptr) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  } else {
    const std::string html(kelvorin::bench::BENCH_PAGE);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
  }
  gtk_widget_show_all(window);
  gtk_main();
}
