#pragma once

// What the shell's own code uses of the deep-link plug-in: the links of the current
// launch and its open-URL hook.

#include <functional>
#include <optional>
#include <vector>

#include "url/url.h"
#include "window_shell/app_handle.h"

namespace kelvorin {

inline constexpr std::string_view NEW_URL_EVENT = "deep-link://new-url";

// The links of the current launch, or nothing when the plug-in reports none. Any thread.
std::optional<std::vector<url::Url>> current_deep_links(const shell::AppHandle& app);

// Registers `handler` for every later "deep-link://new-url" event whose whole payload
// reads as a JSON array of absolute URLs; it runs on the emitting thread with the URLs in
// payload order. Registering calls nothing.
void on_open_url(const shell::AppHandle& app,
                 std::function<void(const std::vector<url::Url>& urls)> handler);

}  // namespace kelvorin
