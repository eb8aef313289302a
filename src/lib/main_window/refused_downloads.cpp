/*
 * Builds the single log line for a refused download and writes it through the deep-link log.
 */
#include "lib/main_window/refused_downloads.h"

#include "lib/sign_in/argv_debug_form.h"
#include "lib/startup/diagnostic_log.h"

namespace kelvorin {

std::string refused_download_line(const shell::RefusedDownload& download) {
  std::string line = "refused_download: ";
  // With no suggested name, the line starts straight at the address.
  if (!download.suggested_name.empty()) {
    line += debug_quoted(download.suggested_name);
    line += " from ";
  }
  // The engine gives addresses with their scheme in lower case.
  line +=
      download.url.starts_with("data:") ? std::string("data:[redacted]") : redacted(download.url);
  line += " not saved; the program saves no downloads";
  return line;
}

void log_refused_download(const shell::AppHandle& app, const shell::RefusedDownload& download) {
  deep_link_log(app, refused_download_line(download));
}

}  // namespace kelvorin
