#pragma once

// What the program says about a download it refused: it saves none (no page may write,
// replace or remove a file of the user's), so the page offering one sees nothing happen
// and the log is where the user finds out why.

#include <string>

#include "window_shell/app_handle.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

// The log's line for `download`: "refused_download: "<name>" from <url> not saved; the
// program saves no downloads", without the name part when none was suggested. The address
// is redacted; a data: address keeps its scheme alone, for the rest is the page's own
// bytes. The name is quoted so that whatever it holds stays on the line.
std::string refused_download_line(const shell::RefusedDownload& download);

// The refused-download handler of the program's windows: writes that line. UI thread.
void log_refused_download(const shell::AppHandle& app, const shell::RefusedDownload& download);

}  // namespace kelvorin
