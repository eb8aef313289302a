#include "lib/sign_in/sign_in_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvorin {
namespace {

constexpr std::string_view BASE = "https://app.test";

// The target of a link as it arrives: parsed once, then mapped.
std::optional<std::string> target_of(std::string_view base, std::string_view link) {
  const auto parsed = url::Url::parse(link);
  if (!parsed) return std::nullopt;
  return auth_callback_target(base, *parsed);
}

// The candidate of a text, in its serialisation.
std::optional<std::string> candidate_of(std::string_view text) {
  const auto candidate = link_candidate(text);
  if (!candidate) return std::nullopt;
  return candidate->to_string();
}

struct TargetCase {
  std::string link;
  std::optional<std::string> target;  // relative to BASE; nothing: no sign-in link
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << '"' << c.link << '"'; }

class AuthCallbackTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(AuthCallbackTarget, MapsLinkToCallbackUrl) {
  const auto& c = GetParam();
  const auto expected =
      c.target ? std::optional<std::string>(std::string(BASE) + *c.target) : std::nullopt;
  EXPECT_EQ(target_of(BASE, c.link), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Links, AuthCallbackTarget,
    testing::Values(
        // Short forms.
        TargetCase{"kelvorin://auth", "/auth/callback"},
        TargetCase{"kelvorin://auth/callback", "/auth/callback"},
        TargetCase{"kelvorin://auth?a=1", "/auth/callback?a=1"},
        TargetCase{"kelvorin://auth/callback?a=1&b=2#c", "/auth/callback?a=1&b=2"},
        TargetCase{"kelvorin://auth/callback?", "/auth/callback?"},
        TargetCase{"kelvorin://auth#frag", "/auth/callback"},
        TargetCase{"KELVORIN://auth/callback", "/auth/callback"},
        TargetCase{"Kelvorin://auth/callback?x", "/auth/callback?x"},
        TargetCase{"kelvorin://user:pw@auth:9/callback", "/auth/callback"},
        // The host of the short forms compares in the case it was written.
        TargetCase{"kelvorin://AUTH", std::nullopt},
        TargetCase{"kelvorin://AUTH/callback", std::nullopt},
        TargetCase{"kelvorin://auth/", std::nullopt},
        TargetCase{"kelvorin://auth/callback/", std::nullopt},
        TargetCase{"kelvorin://other", std::nullopt},
        TargetCase{"kelvorin://other/callback", std::nullopt},
        TargetCase{"kelvorin://auth/Callback", std::nullopt},
        // Paths that end in the callback path, on any host or none.
        TargetCase{"kelvorin://auth/auth/callback", "/auth/callback"},
        TargetCase{"kelvorin://anything/auth/callback", "/auth/callback"},
        TargetCase{"kelvorin://anything/en/auth/callback?q=1", "/en/auth/callback?q=1"},
        TargetCase{"kelvorin://anything/auth/callback/", std::nullopt},
        TargetCase{"kelvorin://x/en/auth/callbackx", std::nullopt},
        TargetCase{"kelvorin:/auth/callback", "/auth/callback"},
        TargetCase{"kelvorin:///auth/callback", "/auth/callback"},
        TargetCase{"kelvorin:auth/callback", std::nullopt},
        TargetCase{"kelvorin:x/auth/callback", std::nullopt}, TargetCase{"kelvorin:", std::nullopt},
        // Other schemes: the path must begin with the callback path.
        TargetCase{"https://evil.test:8443/auth/callback?code=1", "/auth/callback?code=1"},
        TargetCase{"http://h/auth/callback/more", "/auth/callback/more"},
        TargetCase{"ftp://h/auth/callbackXYZ", "/auth/callbackXYZ"},
        TargetCase{"https://h/x/../auth/callback", "/auth/callback"},
        TargetCase{"https://h/en/auth/callback", std::nullopt},
        TargetCase{"https://h/auth/callbac", std::nullopt},
        TargetCase{"https://h/AUTH/callback", std::nullopt},
        TargetCase{"https://h/%61uth/callback", std::nullopt},
        TargetCase{"mailto:/auth/callback", "/auth/callback"},
        // A backslash that the link's scheme keeps would separate segments under the web
        // application's scheme, and the dot segments behind it would leave the callback.
        TargetCase{"sc://h/auth/callback/..\\..\\settings?x=1", std::nullopt},
        TargetCase{"kelvorin://x/..\\..\\../auth/callback", std::nullopt},
        TargetCase{"kelvorin://x/a\\b/auth/callback", std::nullopt},
        // Fragments, user information, host and port of the link never reach the target.
        TargetCase{"https://u:p@h:1/auth/callback#f", "/auth/callback"},
        // The query as the parser serialises it.
        TargetCase{"https://h/auth/callback?a b\"<", "/auth/callback?a%20b%22%3C"},
        // Not absolute URLs.
        TargetCase{"/auth/callback", std::nullopt}, TargetCase{"auth/callback", std::nullopt},
        TargetCase{"", std::nullopt},
        TargetCase{std::string("kelvorin://auth\0", 16), "/auth/callback"},
        TargetCase{"\x01kelvorin://auth?x", "/auth/callback?x"}));

TEST(AuthCallbackTargetBase, LosesEveryTrailingSlashAndNothingElse) {
  struct Case {
    std::string_view base;
    std::string_view target;
  } cases[] = {
      {"https://app.test///", "https://app.test/auth/callback?a=1"},
      {"https://app.test/app/", "https://app.test/app/auth/callback?a=1"},
      {"", "/auth/callback?a=1"},
      {"///", "/auth/callback?a=1"},
      {"https://", "https:/auth/callback?a=1"},
      {"https://app.test/ ", "https://app.test/ /auth/callback?a=1"},
      {"not a url", "not a url/auth/callback?a=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(target_of(c.base, "kelvorin://auth?a=1"), c.target) << c.base;
  }
}

TEST(AuthCallbackTargetBase, ShortAndLongFormsGiveTheSameTarget) {
  EXPECT_EQ(target_of(BASE, "kelvorin://auth?x=1"),
            target_of(BASE, "kelvorin://auth/callback?x=1"));
}

struct CandidateCase {
  std::string text;
  std::optional<std::string> candidate;
};

void PrintTo(const CandidateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LinkCandidate : public testing::TestWithParam<CandidateCase> {};

TEST_P(LinkCandidate, PicksTheCandidate) {
  EXPECT_EQ(candidate_of(GetParam().text), GetParam().candidate);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinkCandidate,
    testing::Values(
        CandidateCase{"", std::nullopt}, CandidateCase{" \t\n\u00a0\u3000", std::nullopt},
        CandidateCase{"/usr/bin/kelvorin-desktop", std::nullopt},
        CandidateCase{"--flag", std::nullopt},
        CandidateCase{"kelvorin://auth?x=1", "kelvorin://auth?x=1"},
        // Unicode white space is trimmed; other characters are not.
        CandidateCase{"  kelvorin://auth?x=1\u3000", "kelvorin://auth?x=1"},
        CandidateCase{"\u2028kelvorin://auth\u0085", "kelvorin://auth"},
        // Not white space, and no scheme start: only the search finds the link.
        CandidateCase{"\u200bkelvorin://auth", "kelvorin://auth"},
        CandidateCase{"kelvorin://auth\ufeff", "kelvorin://auth%EF%BB%BF"},
        // The prefix alone suffices, without parsing.
        CandidateCase{"kelvorin:", "kelvorin:"},
        CandidateCase{"kelvorin: not a link at all", "kelvorin: not a link at all"},
        CandidateCase{"kelvorin", std::nullopt},
        // Texts that parse: scheme or path test; the candidate is the parsed link.
        CandidateCase{"KELVORIN://auth", "kelvorin://auth"},
        CandidateCase{"\x01kelvorin://auth", "kelvorin://auth"},
        CandidateCase{"https://h/auth/callback?c=1", "https://h/auth/callback?c=1"},
        CandidateCase{"https://h/auth/callbackXYZ", "https://h/auth/callbackXYZ"},
        CandidateCase{"https://h/x/../auth/callback", "https://h/auth/callback"},
        CandidateCase{"https://h/AUTH/callback", std::nullopt},
        CandidateCase{"https://h/%61uth/callback", std::nullopt},
        CandidateCase{"https://h/?next=kelvorin://auth", std::nullopt},
        CandidateCase{"mailto:kelvorin://auth", std::nullopt},
        // Texts that do not parse: the piece from the first "kelvorin://" to the next "|".
        CandidateCase{"open kelvorin://auth?x=1", "kelvorin://auth?x=1"},
        CandidateCase{"open kelvorin://auth?x=1 |rest", "kelvorin://auth?x=1"},
        CandidateCase{"a|b kelvorin://auth|c|d", "kelvorin://auth"},
        CandidateCase{"\"kelvorin://auth?x=1\"", "kelvorin://auth?x=1%22"},
        // A piece that does not parse (a blank in the host) is no candidate.
        CandidateCase{"x kelvorin://a kelvorin://b", std::nullopt},
        CandidateCase{"x KELVORIN://auth", std::nullopt},
        CandidateCase{"x kelvorin:/auth", std::nullopt},
        CandidateCase{"x kelvorin://|", "kelvorin://"}));

TEST(LinkCandidateHostile, LongTextWithManyOccurrencesCutsAtTheFirstBar) {
  std::string text = "junk ";
  for (int i = 0; i < 20000; ++i) text += "kelvorin://auth?i=" + std::to_string(i) + " ";
  text += "|tail";
  const auto candidate = candidate_of(text);
  ASSERT_TRUE(candidate.has_value());
  EXPECT_TRUE(candidate->starts_with("kelvorin://auth?i=0%20kelvorin://auth?i=1%20"));
  // The parser trims the blank before the bar.
  EXPECT_TRUE(candidate->ends_with("?i=19999"));
}

TEST(LinkCandidateHostile, ControlAndInvalidBytesNeverCrash) {
  // A NUL may not stand in a host: the piece does not parse.
  const std::string nul_inside("x kelvorin://au\0th|y", 20);
  EXPECT_EQ(candidate_of(nul_inside), std::nullopt);
  // Ill-formed UTF-8 is no white space, so it is not trimmed away.
  EXPECT_EQ(candidate_of("\xff kelvorin://auth"), "kelvorin://auth");
  EXPECT_EQ(candidate_of("\xc3"), std::nullopt);
  EXPECT_EQ(candidate_of("kelvorin://auth\xff"), "kelvorin://auth%EF%BF%BD");
  EXPECT_EQ(candidate_of(std::string(1 << 20, '\x80')), std::nullopt);
}

TEST(LinkCandidateHostile, EveryCandidateOfAnOpenTextStartsWithTheMarker) {
  // Each prefix of a text with a link inside, so that cuts fall at every position.
  const std::string text = "say \"kelvorin://auth/callback?code=abc|def\" now";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const auto candidate = candidate_of(std::string_view(text).substr(0, n));
    if (candidate && !candidate->starts_with("kelvorin:")) {
      ADD_FAILURE() << "prefix of length " << n << " gave " << *candidate;
    }
  }
}

}  // namespace
}  // namespace kelvorin
