/*
 * Sends a window to a URL in two steps: a parsed navigate() request first, then a location.assign
 * script if the shell refuses it. Each outcome writes one redacted log line.
 */
#include "lib/main_window/window_navigation.h"

#include "lib/startup/diagnostic_log.h"
#include "window_shell/script_literal.h"
#include "url/url.h"

namespace kelvorin {

std::string location_script(std::string_view method, std::string_view url_text) {
  std::string script = "window.location.";
  script += method;
  script += "('";
  // The URL text goes through the literal escaper, so quotes or backslashes in it cannot end the
  // string.
  shell::append_to_script_literal(script, url_text);
  script += "');";
  return script;
}

void navigate_window(const shell::Window& window, std::string_view url_text) {
  const auto url = url::Url::parse(url_text);
  // Text that does not parse is only logged; no script fallback is tried.
  if (!url) {
    deep_link_log(window.app(), "navigate_window: invalid url " + redacted(url_text));
    return;
  }
  const auto navigated = window.navigate(*url);
  if (navigated) {
    deep_link_log(window.app(), "navigate_window: ok -> " + redacted(url_text));
    return;
  }
  // The parse succeeded but the shell refused. The script uses the text as passed, and the eval's
  // result is discarded.
  deep_link_log(window.app(), "navigate_window: navigate() failed (" + navigated.error().message +
                                  "); eval fallback -> " + redacted(url_text));
  (void)window.eval(location_script("assign", url_text));
}

}  // namespace kelvorin
