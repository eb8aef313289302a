// The candidate step and the sign-in link mapping on any text, as a launch's arguments or
// a second launch can carry it: neither reads out of bounds or hits undefined behaviour, a
// candidate passes the test of parsed links, and a link mapped to a callback URL never
// takes the window off the web application's origin or above its base path.
//
// The first byte picks the base URL ('0' to '3'); the rest is the incoming text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lib/sign_in/sign_in_links.h"
#include "url/url.h"

namespace {

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;
using kelvorin::url::Url;

constexpr std::array<std::string_view, 4> BASES = {
    "https://app.kelvorin.example",
    "https://app.kelvorin.example/",
    "http://localhost:5173//",
    "https://app.kelvorin.example:8443/base/path/",
};

void check_target(std::string_view base_text, const Url& link) {
  const auto target = kelvorin::auth_callback_target(base_text, link);
  if (!target) return;
  const std::string detail = "base " + printable(base_text) + " link " + printable(link.href()) +
                             " target " + printable(*target);
  const auto base = Url::parse(base_text);
  const auto url = Url::parse(*target);
  check(url.has_value(), "a callback URL parses", detail);
  check(url->origin() == base->origin(), "a callback URL keeps the base's origin", detail);
  std::string_view base_path = base->path();
  while (base_path.ends_with('/')) base_path.remove_suffix(1);
  check(url->path().starts_with(base_path), "a callback URL stays below the base's path", detail);
  check(url->path().find("/auth/callback") != std::string_view::npos,
        "a callback URL leads to a callback path", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view base = BASES[data[0] % BASES.size()];
  const std::string_view text = kelvorin::fuzz::as_text(data + 1, size - 1);

  // Both steps see the raw text too: a launch's arguments reach the mapping unfiltered
  // once they are on the custom scheme.
  if (const auto link = Url::parse(text)) check_target(base, *link);
  const auto candidate = kelvorin::link_candidate(text);
  if (!candidate) return 0;
  check(kelvorin::is_link_candidate(*candidate), "a candidate passes the test of parsed links",
        printable(text));
  check_target(base, *candidate);
  return 0;
}
