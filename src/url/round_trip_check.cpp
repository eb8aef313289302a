/*
 * Checks that a URL survives a round trip: for one input, parsed with no base and then against an
 * optional base, the href must equal the href rebuilt from the URL's own components. Parsing that
 * href again must give the same href and equal components. Each check describes its first mismatch
 * as text that includes the href, and it returns nothing when all checks pass.
 */
#include "url/round_trip_check.h"

namespace kelvorin::url {
namespace {

// The href as the URL serialiser would write it from the components alone.
std::string serialise_components(const Url& url) {
  std::string text(url.scheme());
  text.push_back(':');
  if (const auto host = url.host()) {
    text.append("//");
    if (!url.username().empty() || !url.password().empty()) {
      text.append(url.username());
      if (!url.password().empty()) text.append(":").append(url.password());
      text.push_back('@');
    }
    text.append(*host);
    if (url.port()) text.append(":").append(std::to_string(*url.port()));
  } else if (!url.has_opaque_path() && url.path().starts_with("//")) {
    text.append("/.");
  }
  text.append(url.path());
  if (const auto query = url.query()) text.append("?").append(*query);
  if (const auto fragment = url.fragment()) text.append("#").append(*fragment);
  return text;
}

// Compares the flags and the origin as well as the components, because is_special, has_opaque_path
// and origin are not spelled out in the href.
bool same_components(const Url& a, const Url& b) {
  return a.scheme() == b.scheme() && a.username() == b.username() && a.password() == b.password() &&
         a.host() == b.host() && a.port() == b.port() && a.path() == b.path() &&
         a.query() == b.query() && a.fragment() == b.fragment() &&
         a.is_special() == b.is_special() && a.has_opaque_path() == b.has_opaque_path() &&
         a.origin() == b.origin();
}

std::optional<std::string> check_parsed(const Url& url, std::string_view how) {
  const std::string described = std::string(how) + " href \"" + url.to_string() + "\"";
  if (serialise_components(url) != url.href()) {
    return described + " differs from its components \"" + serialise_components(url) + "\"";
  }
  // The href is absolute, so it is parsed again with no base.
  const auto again = Url::parse(url.href());
  if (!again) return described + " does not parse again";
  if (again->href() != url.href())
    return described + " parses again as \"" + again->to_string() + "\"";
  if (!same_components(url, *again)) return described + " parses again with other components";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_round_trip_fault(std::string_view input, const Url* base) {
  // An input that fails to parse is not a fault; only URLs that parse are checked, and the first
  // fault found is returned.
  if (const auto url = Url::parse(input)) {
    if (auto fault = check_parsed(*url, "without base:")) return fault;
  }
  // With no base, only the check without a base runs.
  if (base == nullptr) return std::nullopt;
  if (const auto url = Url::parse(input, base)) {
    if (auto fault = check_parsed(*url, "against base \"" + base->to_string() + "\":"))
      return fault;
  }
  return std::nullopt;
}

}  // namespace kelvorin::url
