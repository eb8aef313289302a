#pragma once

// How the engine's reports of a failed main-frame load read in the window shell's terms:
// whether the load was ended on purpose, and why it failed, in words for the log.

#include <gio/gio.h>

#include <string>

#include "window_shell/window_settings.h"

namespace kelvorin::shell::gtk {

// The cause of a load-failed report with `error`. `cancelled_sign_in`: the load failed on
// a password request that the shell cancelled, which the engine reports as cancelled too.
LoadFailureCause load_failure_cause(const GError* error, bool cancelled_sign_in);

// The reason of a load that failed on an untrusted certificate, naming each check it
// failed, e.g. "untrusted TLS certificate (signed by an unknown authority, expired)".
std::string tls_failure_reason(GTlsCertificateFlags errors);

}  // namespace kelvorin::shell::gtk
