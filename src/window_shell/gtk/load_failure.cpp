#include "window_shell/gtk/load_failure.h"

#include <webkit2/webkit2.h>

#include <utility>

namespace kelvorin::shell::gtk {

LoadFailureCause load_failure_cause(const GError* error, bool cancelled_sign_in) {
  if (cancelled_sign_in) return LoadFailureCause::NoPage;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return LoadFailureCause::Stopped;
  }
  // The engine's own refusals (a scheme such as mailto: that it hands nowhere, a blocked
  // port) and a plug-in taking the load over: no server was asked, so none can come back.
  if (error != nullptr &&
      (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR)) {
    return LoadFailureCause::Declined;
  }
  return LoadFailureCause::NoPage;
}

std::string tls_failure_reason(GTlsCertificateFlags errors) {
  static constexpr std::pair<GTlsCertificateFlags, const char*> CHECKS[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "signed by an unknown authority"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "not issued for this host"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, "expired"},
      {G_TLS_CERTIFICATE_REVOKED, "revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "signed with an insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "failed a check of the TLS library"},
  };
  std::string failed;
  for (const auto& [flag, words] : CHECKS) {
    if ((errors & flag) == 0) continue;
    if (!failed.empty()) failed += ", ";
    failed += words;
  }
  if (failed.empty()) failed = "no check named";
  return "untrusted TLS certificate (" + failed + ")";
}

}  // namespace kelvorin::shell::gtk
