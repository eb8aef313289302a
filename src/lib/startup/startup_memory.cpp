#include "lib/startup/startup_memory.h"

#include <malloc.h>

#include "lib/main_window/main_window.h"

namespace kelvorin {

void return_freed_heap_pages() { malloc_trim(0); }

void StartupMemoryRelease::on_page_load(const shell::WebView& webview,
                                        const shell::PageLoadEvent& event) {
  if (m_released || webview.label() != MAIN_WINDOW_LABEL) return;
  if (event.kind != shell::PageLoadKind::Finished) return;
  const std::string_view scheme = event.url.scheme();
  if (scheme != "http" && scheme != "https") return;
  m_released = true;
  // Posted rather than run here: the load's own handlers, and whatever they queue, finish
  // first and free what they free.
  webview.app().dispatch_to_ui(m_release);
}

}  // namespace kelvorin
