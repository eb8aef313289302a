#pragma once

// What a second launch of the program hands to the running instance.

#include <string>
#include <vector>

#include "window_shell/app_handle.h"

namespace kelvorin {

// The second-launch callback: logs "single-instance: argv=" and the argument list in its
// debug form (each argument redacted), then hands the arguments to handle_incoming_urls
// with client_app_url() read now. The working directory is not read. Runs on the
// single-instance receiver's worker thread, one launch at a time.
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace kelvorin
