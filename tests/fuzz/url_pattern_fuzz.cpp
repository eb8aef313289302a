// The URL-pattern reader on any text: it never reads out of bounds or hits undefined
// behaviour, a pattern it accepts keeps its text, the origin reading of a text admits
// every URL of a fixed set that its standard reading admits (it only widens what is left
// out or empty), and the href of a plain URL, read as a pattern, matches that URL.
//
// The first byte picks the reading for the plain-href check ('S': the standard
// constructor; anything else: origin patterns); the rest is the constructor string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace {

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;
using kelvorin::url::Url;
using kelvorin::url::UrlPattern;

const std::vector<Url>& fixed_urls() {
  static const std::vector<Url> all = [] {
    std::vector<Url> urls;
    for (const char* text : {
             "https://app.kelvorin.example/",
             "https://app.kelvorin.example:8443/a/b?c=d#e",
             "https://deep.sub.kelvorin.example/x/y/z?q#f",
             "https://user:pw@api.kelvorin.example/v1/items",
             "http://localhost:1420/",
             "http://127.0.0.1:8080/index.html",
             "http://10.0.0.1/",
             "http://[::1]:3000/",
             "https://xn--bcher-kva.example/%C3%A4?%20#%23",
             "wss://app.kelvorin.example/socket",
             "ftp://files.example/pub/",
             "file:///etc/passwd",
             "file://server/share/x",
             "kelvorin://auth/callback?code=1&state=2",
             "kelvorin:opaque-path",
             "sc://h:1/p?q#f",
             "about:blank",
             "data:text/plain,hi",
             "javascript:alert(1)",
             "blob:https://app.kelvorin.example/0a1b",
         }) {
      urls.push_back(*Url::parse(text));
    }
    return urls;
  }();
  return all;
}

// A URL whose href needs no pattern escaping: a special scheme with a host other than an
// IPv6 address, no credentials, and only characters that mean themselves in a pattern.
bool is_plain(const Url& url) {
  const std::string_view scheme = url.scheme();
  if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss" &&
      scheme != "ftp") {
    return false;
  }
  if (!url.username().empty() || !url.password().empty()) return false;
  if (!url.host() || url.host()->empty() || url.host()->front() == '[') return false;
  const std::string_view href = url.href();
  const std::string_view rest = href.substr(scheme.size() + 3);  // after "scheme://"
  // The port's ":" and the "?" and "#" that start the query and fragment are structure;
  // anywhere else they would be pattern syntax.
  std::size_t colons = 0;
  std::size_t questions = 0;
  std::size_t hashes = 0;
  for (const char c : rest) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter || std::string_view("-._~!$&'=,;/%").find(c) != std::string_view::npos) continue;
    if (c == ':') ++colons;
    else if (c == '?') ++questions;
    else if (c == '#') ++hashes;
    else return false;
  }
  return colons == (url.port() ? 1u : 0u) && questions == (url.query() ? 1u : 0u) &&
         hashes == (url.fragment() ? 1u : 0u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto reading = data[0] == 'S' ? UrlPattern::Reading::Standard : UrlPattern::Reading::Origin;
  const std::string_view text = kelvorin::fuzz::as_text(data + 1, size - 1);

  const auto standard = UrlPattern::parse(text, UrlPattern::Reading::Standard);
  const auto origin = UrlPattern::parse(text, UrlPattern::Reading::Origin);
  if (standard) check(standard->text() == text, "a pattern keeps its text", printable(text));
  if (origin) check(origin->text() == text, "a pattern keeps its text", printable(text));
  if (standard && origin) {
    for (const Url& url : fixed_urls()) {
      check(!standard->matches(url) || origin->matches(url),
            "the origin reading admits what the standard reading admits",
            printable(text) + " against " + printable(url.href()));
    }
  } else if (standard || origin) {
    // Only the one that was read is matched, for its memory safety.
    for (const Url& url : fixed_urls()) (standard ? *standard : *origin).matches(url);
  }

  if (const auto url = Url::parse(text); url && is_plain(*url)) {
    const auto self = UrlPattern::parse(url->href(), reading);
    check(self.has_value(), "a plain href reads as a pattern",
          printable(url->href()) + (self ? "" : ": " + self.error().message));
    check(self->matches(*url), "a plain href matches its URL", printable(url->href()));
  }
  return 0;
}
