#include "lib/page_load_hook.h"

#include <memory>

#include "lib/connectivity/splash_triggers.h"

namespace kelvorin {

shell::PageLoadHook page_load_hook(std::function<void()> release_memory) {
  // Shared, because the builder copies the hook it is given.
  auto release = std::make_shared<StartupMemoryRelease>(std::move(release_memory));
  return [release](const shell::WebView& webview, const shell::PageLoadEvent& event) {
    on_splash_loaded(webview, event);
    release->on_page_load(webview, event);
  };
}

}  // namespace kelvorin
