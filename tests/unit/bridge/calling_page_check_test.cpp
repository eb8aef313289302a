// Which page context a call comes from.

#include "window_shell/bridge/calling_page_check.h"

#include <gtest/gtest.h>

namespace kelvorin::shell::bridge {
namespace {

using namespace std::string_literals;

// Drives calling_page_of through a table of rows, each giving a shown URL, a document URL and the
// origin the relay reports, and checks whether the call is refused or yields a built-in or remote
// page. Each Case row feeds the single Table test, which reads expected as one of three kinds: the
// word refused, the word builtin, or the href the remote page must report. The rows show that
// shown and document must name the same document, differing at most in the fragment. They also
// show that the reported origin must equal the origin of that URL exactly, so opaque, missing,
// slashed, NUL-bearing or port-less origins are refused.
struct Case {
  std::string name;
  std::string shown;
  std::string document;
  // The document's own origin, as the relay reads it (self.origin).
  std::string origin;
  // "builtin", the remote URL expected, or "refused".
  std::string expected;
  // Makes gtest print only the row's name in failure messages instead of every string in the row.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

// The fixture holds no state of its own; each instantiated row becomes one run of Table.
class CallingPages : public ::testing::TestWithParam<Case> {};

TEST_P(CallingPages, Table) {
  // The result tests false when the call is refused, and -> reaches the page when it is accepted.
  const auto page = calling_page_of(GetParam().shown, GetParam().document, GetParam().origin);
  if (GetParam().expected == "refused") {
    EXPECT_FALSE(page);
    return;
  }
  // ASSERT rather than EXPECT, because the lines below dereference page; error() shows why a row
  // meant to pass was refused.
  ASSERT_TRUE(page) << page.error();
  if (GetParam().expected == "builtin") {
    EXPECT_TRUE(page->is_builtin());
  } else {
    ASSERT_FALSE(page->is_builtin());
    EXPECT_EQ(page->remote_url()->href(), GetParam().expected);
  }
}

// The last argument appends each row's name to its generated test. The OriginWithANul row uses the
// s suffix so that the NUL stays inside the std::string rather than ending it.
// FragmentChangeIsTheSameDocument expects the shown URL's fragment (#one), not the document's.
INSTANTIATE_TEST_SUITE_P(
    Table, CallingPages,
    ::testing::Values(
        Case{"BuiltinPage", "kelvorin-shell://localhost/offline.html",
             "kelvorin-shell://localhost/offline.html", "kelvorin-shell://localhost", "builtin"},
        Case{"BuiltinWithQuery", "kelvorin-shell://localhost/?a=1",
             "kelvorin-shell://localhost/?a=1", "kelvorin-shell://localhost", "builtin"},
        Case{"OtherHostOnTheShellScheme", "kelvorin-shell://evil/x", "kelvorin-shell://evil/x",
             "kelvorin-shell://evil", "kelvorin-shell://evil/x"},
        Case{"AssetHostIsNotTheBuiltinOrigin", "http://kelvorin-shell.localhost/",
             "http://kelvorin-shell.localhost/", "http://kelvorin-shell.localhost",
             "http://kelvorin-shell.localhost/"},
        Case{"RemoteKeepsItsFullUrl", "http://127.0.0.1:8080/a?b#c", "http://127.0.0.1:8080/a?b#c",
             "http://127.0.0.1:8080", "http://127.0.0.1:8080/a?b#c"},
        Case{"FragmentChangeIsTheSameDocument", "https://app.example/#one",
             "https://app.example/#two", "https://app.example", "https://app.example/#one"},
        Case{"NormalisedForms", "HTTPS://App.Example:443/", "https://app.example/",
             "https://app.example", "https://app.example/"},
        Case{"IPv6Host", "http://[::1]:9000/", "http://[::1]:9000/", "http://[::1]:9000",
             "http://[::1]:9000/"},
        Case{"ShellStartedLoadingABuiltinPage", "kelvorin-shell://localhost/offline.html",
             "http://[::1]:9000/", "http://[::1]:9000", "refused"},
        Case{"ShellStartedLoadingARemotePage", "http://127.0.0.1/", "kelvorin-shell://localhost/",
             "kelvorin-shell://localhost", "refused"},
        Case{"SubframeDocument", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/frame.html",
             "http://127.0.0.1:8080", "refused"},
        Case{"QueryDiffers", "http://127.0.0.1/?a", "http://127.0.0.1/?b", "http://127.0.0.1",
             "refused"},
        Case{"ShownUrlUnparsable", "not a url", "not a url", "null", "refused"},
        Case{"DocumentUrlEmpty", "http://127.0.0.1/", "", "http://127.0.0.1", "refused"},
        // A sandbox (a CSP header or a frame's attribute) keeps the URL and makes the origin
        // opaque.
        Case{"SandboxedRemoteDocument", "http://127.0.0.1:8080/upload",
             "http://127.0.0.1:8080/upload", "null", "refused"},
        Case{"SandboxedBuiltinDocument", "kelvorin-shell://localhost/offline.html",
             "kelvorin-shell://localhost/offline.html", "null", "refused"},
        Case{"OriginOfAnotherPort", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/",
             "http://127.0.0.1:8081", "refused"},
        Case{"OriginOfAnotherScheme", "http://127.0.0.1/", "http://127.0.0.1/", "https://127.0.0.1",
             "refused"},
        Case{"OriginWithATrailingSlash", "http://127.0.0.1/", "http://127.0.0.1/",
             "http://127.0.0.1/", "refused"},
        Case{"OriginMissing", "http://127.0.0.1/", "http://127.0.0.1/", "", "refused"},
        Case{"OriginWithANul", "http://127.0.0.1/", "http://127.0.0.1/", "http://127.0.0.1\0"s,
             "refused"},
        Case{"BuiltinOriginForTheWholeScheme", "kelvorin-shell://localhost/offline.html",
             "kelvorin-shell://localhost/offline.html", "kelvorin-shell://", "refused"},
        Case{"BuiltinOriginWithAPort", "kelvorin-shell://localhost:8/x",
             "kelvorin-shell://localhost:8/x", "kelvorin-shell://localhost:8", "builtin"},
        Case{"BuiltinOriginWithoutItsPort", "kelvorin-shell://localhost:8/x",
             "kelvorin-shell://localhost:8/x", "kelvorin-shell://localhost", "refused"},
        // Whatever such a document reports, its URL has no origin of its own to match.
        Case{"DataUrl", "data:text/html,x", "data:text/html,x", "null", "refused"},
        Case{"FileUrl", "file:///tmp/x.html", "file:///tmp/x.html", "file://", "refused"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvorin::shell::bridge
