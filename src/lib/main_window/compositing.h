#pragma once

// Whether the web views composite their pages. The engine composites through GL; where no
// GPU renders, that GL is a software one, and compositing then costs the web process
// about half its memory and keeps a core busy while anything animates, for the picture
// that drawing without it gives as well (but for one thing: without compositing, a page
// stands still while a navigation away from it is pending). Decided once, at start.

#include <filesystem>

#include "window_shell/app_handle.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

inline constexpr const char* DRI_FOLDER = "/dev/dri";

// The web views' policy: the engine's own where a GPU renders, no compositing where it
// would run in software.
shell::HardwareAcceleration web_view_acceleration(bool gpu_renders);

// Whether a GPU renders here: `dri_folder` holds a DRM render node ("renderD<n>") that this
// user may open for reading and writing, the device through which the engine's GL reaches
// a GPU (without one, GL renders on the CPU). Writes the decision to the diagnostic log in
// one line. A directory listing and an access check per node, well under a millisecond.
// UI thread, once, before window "main" opens.
bool detect_gpu_rendering(const shell::AppHandle& app,
                          const std::filesystem::path& dri_folder = DRI_FOLDER);

}  // namespace kelvorin
