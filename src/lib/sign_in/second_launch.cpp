/*
 * A second launch's arguments are logged with each one redacted, then passed to the incoming-link
 * handling.
 */
#include "lib/sign_in/second_launch.h"

#include "lib/connectivity/client_app_url.h"
#include "lib/sign_in/argv_debug_form.h"
#include "lib/sign_in/incoming_links.h"
#include "lib/startup/diagnostic_log.h"

namespace kelvorin {

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args,
                        const std::string& /*cwd*/) {
  std::vector<std::string> shown;
  shown.reserve(args.size());
  // Redaction covers only the logged copy; the handling gets the raw arguments.
  for (const std::string& arg : args) shown.push_back(redacted(arg));
  deep_link_log(app, "single-instance: argv=" + argv_debug_form(shown));
  handle_incoming_urls(app, client_app_url(), args);
}

}  // namespace kelvorin
