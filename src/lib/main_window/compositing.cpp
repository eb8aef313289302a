/*
 * Decides once, at start, whether a GPU renders here and turns that into the web views'
 * acceleration policy. detect_gpu_rendering asks usable_render_node for a DRM render node this
 * user may open, writes one log line either way, and returns a boolean that main_window feeds to
 * web_view_acceleration.
 */
#include "lib/main_window/compositing.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "lib/startup/diagnostic_log.h"

namespace kelvorin {

namespace {

std::optional<std::filesystem::path> usable_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  // The non-throwing form: a missing or unreadable folder sets `error`, which counts as no GPU
  // rather than as a failure.
  std::filesystem::directory_iterator entries(dri_folder, error);
  if (error) return std::nullopt;
  for (const auto& entry : entries) {
    // The card nodes need the display's master rights; GL opens the render node.
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    // Any node that passes ends the search; one that exists but is denied to this user is skipped,
    // and the search goes on to the next.
    if (::access(entry.path().c_str(), R_OK | W_OK) == 0) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

shell::HardwareAcceleration web_view_acceleration(bool gpu_renders) {
  return gpu_renders ? shell::HardwareAcceleration::EngineDefault
                     : shell::HardwareAcceleration::Never;
}

bool detect_gpu_rendering(const shell::AppHandle& app, const std::filesystem::path& dri_folder) {
  const auto node = usable_render_node(dri_folder);
  deep_link_log(app, node ? "compositing: GPU render node " + node->string() +
                                ", web views composite as the engine decides"
                          : "compositing: no GPU render node in " + dri_folder.string() +
                                ", web views draw without compositing");
  return node.has_value();
}

}  // namespace kelvorin
