#include "round_trip_check.h"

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
  const auto again = Url::parse(url.href());
  if (!again) return described + " does not parse again";
  if (again->href() != url.href())
    return described + " parses again as \"" + again->to_string() + "\"";
  if (!same_components(url, *again)) return described + " parses again with other components";
  return std::nullopt;
}

// The parser's shortcut for common URLs takes no input that starts with a space, which the
// standard trims: after a space, the same input goes the full parser's way and must give the
// same answer.
std::optional<std::string> check_same_after_space(std::string_view input,
                                                  const std::expected<Url, ParseError>& url,
                                                  const Url* base, std::string_view how) {
  if (input.size() >= Url::MAX_INPUT_LENGTH) return std::nullopt;
  const auto spaced = Url::parse(" " + std::string(input), base);
  if (url.has_value() != spaced.has_value()) {
    return std::string(how) + (url ? " parses" : " does not parse") + ", but" +
           (spaced ? " does" : " does not") + " after a space";
  }
  if (url && (url->href() != spaced->href() || !same_components(*url, *spaced))) {
    return std::string(how) + " href \"" + url->to_string() + "\" is \"" + spaced->to_string() +
           "\" after a space, or has other components";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_round_trip_fault(std::string_view input, const Url* base) {
  const auto url = Url::parse(input);
  if (auto fault = check_same_after_space(input, url, nullptr, "without base:")) return fault;
  if (url) {
    if (auto fault = check_parsed(*url, "without base:")) return fault;
  }
  if (base == nullptr) return std::nullopt;
  const std::string how = "against base \"" + base->to_string() + "\":";
  const auto against_base = Url::parse(input, base);
  if (auto fault = check_same_after_space(input, against_base, base, how)) return fault;
  if (against_base) {
    if (auto fault = check_parsed(*against_base, how)) return fault;
  }
  return std::nullopt;
}

}  // namespace kelvorin::url
