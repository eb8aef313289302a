#include "round_trip_check.h"

#include "url/url_parser.h"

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

}  // namespace

std::optional<std::string> find_round_trip_fault(std::string_view input, const Url* base) {
  if (auto fault = find_shortcut_fault(input, base)) return fault;
  if (const auto url = Url::parse(input)) {
    if (auto fault = check_parsed(*url, "without base:")) return fault;
  }
  if (base == nullptr) return std::nullopt;
  if (const auto against_base = Url::parse(input, base)) {
    const std::string how = "against base \"" + base->to_string() + "\":";
    if (auto fault = check_parsed(*against_base, how)) return fault;
  }
  return std::nullopt;
}

std::optional<std::string> find_shortcut_fault(std::string_view input, const Url* base) {
  const auto shortcut = parse_by_shortcut_only(input);
  if (!shortcut) return std::nullopt;
  const auto compare = [&](const Url* with) -> std::optional<std::string> {
    const std::string how =
        with == nullptr ? "without base" : "against base \"" + with->to_string() + "\"";
    const std::string taken = "the shortcut's href \"" + shortcut->to_string() + "\"";
    const auto full = parse_without_shortcut(input, with);
    if (!full) return taken + ": the full parser refuses the input " + how;
    if (full->href() != shortcut->href() || !same_components(*full, *shortcut)) {
      return taken + ": the full parser gives \"" + full->to_string() + "\" " + how +
             ", or other components";
    }
    return std::nullopt;
  };
  if (auto fault = compare(nullptr)) return fault;
  if (base != nullptr) return compare(base);
  return std::nullopt;
}

}  // namespace kelvorin::url
