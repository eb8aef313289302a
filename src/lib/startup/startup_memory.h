#pragma once

// Start-up leaves the process holding memory it has already freed: the toolkit's and the web
// engine's set-up free much of what they allocate, and so does ours. The C library keeps
// those pages resident in its heap until it is asked to give them back. Once the
// application's first page has loaded, start-up's garbage is behind us, so that is when they
// go, once.

#include <functional>

#include "window_shell/web_view.h"

namespace kelvorin {

// Gives the heap's free pages back to the system (glibc's malloc_trim). Any thread; it
// holds the allocator's locks while it walks the free lists (well under a millisecond
// after start-up).
void return_freed_heap_pages();

// The page-load hook's part that lets start-up's memory go: at the first finished load of
// an http or https page in web view "main" (the application, not a built-in page), posts
// `release` to the UI thread, where it runs after the work already queued. Once per value.
// UI thread.
class StartupMemoryRelease {
 public:
  explicit StartupMemoryRelease(std::function<void()> release = return_freed_heap_pages)
      : m_release(std::move(release)) {}

  void on_page_load(const shell::WebView& webview, const shell::PageLoadEvent& event);

 private:
  std::function<void()> m_release;
  bool m_released = false;
};

}  // namespace kelvorin
