/*
 * Handles a second launch inside the running instance. It logs its arguments redacted, then passes
 * the raw arguments to the incoming-URL handler with the client app URL.
 */
#include "lib/second_launch.h"

#include "lib/argv_debug_form.h"
#include "lib/client_app_url.h"
#include "lib/diagnostic_log.h"
#include "lib/incoming_links.h"

namespace kelvorin {

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args,
                        const std::string& /*cwd*/) {
  std::vector<std::string> shown;
  shown.reserve(args.size());
  // Only the logged copy is redacted; handle_incoming_urls still gets the original arguments, and
  // cwd is ignored.
  for (const std::string& arg : args) shown.push_back(redacted(arg));
  deep_link_log(app, "single-instance: argv=" + argv_debug_form(shown));
  handle_incoming_urls(app, client_app_url(), args);
}

}  // namespace kelvorin
