// How the GTK runtime reads the engine's reports of a failed main-frame load: which errors
// the shell or a newer load caused, which the engine declined itself, and the words for a
// certificate's failed checks.

#include "window_shell/gtk/load_failure.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace kelvorin::shell::gtk {
namespace {

// The domain decides as much as the code. WebKit's network "cancelled" is Stopped, while GIO's
// "cancelled" is NoPage. WebKit's "cancelled" turns into NoPage when a sign-in request was
// cancelled. Only the two policy errors listed as Declined are Declined, and every other listed
// domain reports NoPage.
TEST(GtkLoadFailure, CauseOfEachReportedError) {
  struct Case {
    const char* name;
    GQuark domain;
    int code;
    bool cancelled_sign_in;
    LoadFailureCause cause;
  } cases[] = {
      {"superseded or stopped", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false,
       LoadFailureCause::Stopped},
      {"a response the shell stopped", WEBKIT_POLICY_ERROR,
       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false,
       LoadFailureCause::Stopped},
      {"a refused host's password request cancelled", WEBKIT_NETWORK_ERROR,
       WEBKIT_NETWORK_ERROR_CANCELLED, true, LoadFailureCause::NoPage},
      {"a script's mailto:", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, false,
       LoadFailureCause::Declined},
      {"a port the engine blocks", WEBKIT_POLICY_ERROR,
       WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, false, LoadFailureCause::Declined},
      {"connection refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false,
       LoadFailureCause::NoPage},
      // Seen for a first load that met an untrusted certificate: no page came either.
      {"cancelled inside the network stack", G_IO_ERROR, G_IO_ERROR_CANCELLED, false,
       LoadFailureCause::NoPage},
      {"name not resolved", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false,
       LoadFailureCause::NoPage},
      {"certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false, LoadFailureCause::NoPage},
      {"transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, false,
       LoadFailureCause::NoPage},
  };
  for (const auto& c : cases) {
    // Every case gets the same message text, so only the domain and code differ. Each GError is
    // freed before the next case.
    GError* error = g_error_new_literal(c.domain, c.code, "text");
    EXPECT_EQ(load_failure_cause(error, c.cancelled_sign_in), c.cause) << c.name;
    g_error_free(error);
  }
  // A missing error still counts as a load that produced no page.
  EXPECT_EQ(load_failure_cause(nullptr, false), LoadFailureCause::NoPage);
}

// Each set flag adds its own phrase, joined by ", " in the fixed order seen in the all-flags case.
// So two flags give two phrases in that order, whatever order they were OR-ed in. No flags at all
// gives "no check named".
TEST(GtkLoadFailure, TlsReasonNamesEveryFailedCheck) {
  struct Case {
    GTlsCertificateFlags flags;
    const char* reason;
  } cases[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "untrusted TLS certificate (signed by an unknown authority)"},
      {static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_BAD_IDENTITY |
                                         G_TLS_CERTIFICATE_EXPIRED),
       "untrusted TLS certificate (not issued for this host, expired)"},
      {G_TLS_CERTIFICATE_VALIDATE_ALL,
       "untrusted TLS certificate (signed by an unknown authority, not issued for this host, "
       "not valid yet, expired, revoked, signed with an insecure algorithm, failed a check of "
       "the TLS library)"},
      {static_cast<GTlsCertificateFlags>(0), "untrusted TLS certificate (no check named)"},
  };
  for (const auto& c : cases) EXPECT_EQ(tls_failure_reason(c.flags), c.reason);
}

}  // namespace
}  // namespace kelvorin::shell::gtk
