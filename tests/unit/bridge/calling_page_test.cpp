// Which page context a call comes from.

#include "window_shell/bridge/calling_page.h"

#include <gtest/gtest.h>

namespace kelvorin::shell::bridge {
namespace {

// Exercises the two-argument calling_page_of, which decides whether a call comes from a built-in
// page, a remote page or neither. It decides from the shown URL and the document URL alone, with
// no reported origin. Each Case row feeds the Table test, whose expected field is refused,
// builtin, or the href the remote page must report. The rows match the URL-only rows of
// calling_page_check_test.cpp: the same document up to the fragment is accepted, while a different
// path or query, a different scheme, or an unparsable or empty URL is refused.
struct Case {
  std::string name;
  std::string shown;
  std::string document;
  // "builtin", the remote URL expected, or "refused".
  std::string expected;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class CallingPages : public ::testing::TestWithParam<Case> {};

TEST_P(CallingPages, Table) {
  // No origin is passed, so this table has no rows for sandboxed documents or for mismatched
  // reported origins.
  const auto page = calling_page_of(GetParam().shown, GetParam().document);
  if (GetParam().expected == "refused") {
    EXPECT_FALSE(page);
    return;
  }
  // ASSERT because later lines dereference page; the printed error explains a row that was refused
  // but meant to pass.
  ASSERT_TRUE(page) << page.error();
  if (GetParam().expected == "builtin") {
    EXPECT_TRUE(page->is_builtin());
  } else {
    ASSERT_FALSE(page->is_builtin());
    EXPECT_EQ(page->remote_url()->href(), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallingPages,
    ::testing::Values(Case{"BuiltinPage", "kelvorin-shell://localhost/offline.html",
                           "kelvorin-shell://localhost/offline.html", "builtin"},
                      Case{"BuiltinWithQuery", "kelvorin-shell://localhost/?a=1",
                           "kelvorin-shell://localhost/?a=1", "builtin"},
                      Case{"OtherHostOnTheShellScheme", "kelvorin-shell://evil/x",
                           "kelvorin-shell://evil/x", "kelvorin-shell://evil/x"},
                      Case{"AssetHostIsNotTheBuiltinOrigin", "http://kelvorin-shell.localhost/",
                           "http://kelvorin-shell.localhost/", "http://kelvorin-shell.localhost/"},
                      Case{"RemoteKeepsItsFullUrl", "http://127.0.0.1:8080/a?b#c",
                           "http://127.0.0.1:8080/a?b#c", "http://127.0.0.1:8080/a?b#c"},
                      Case{"FragmentChangeIsTheSameDocument", "https://app.example/#one",
                           "https://app.example/#two", "https://app.example/#one"},
                      Case{"NormalisedForms", "HTTPS://App.Example:443/", "https://app.example/",
                           "https://app.example/"},
                      Case{"ShellStartedLoadingABuiltinPage",
                           "kelvorin-shell://localhost/offline.html", "http://[::1]:9000/",
                           "refused"},
                      Case{"ShellStartedLoadingARemotePage", "http://127.0.0.1/",
                           "kelvorin-shell://localhost/", "refused"},
                      Case{"SubframeDocument", "http://127.0.0.1:8080/",
                           "http://127.0.0.1:8080/frame.html", "refused"},
                      Case{"QueryDiffers", "http://127.0.0.1/?a", "http://127.0.0.1/?b", "refused"},
                      Case{"ShownUrlUnparsable", "not a url", "not a url", "refused"},
                      Case{"DocumentUrlEmpty", "http://127.0.0.1/", "", "refused"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvorin::shell::bridge
