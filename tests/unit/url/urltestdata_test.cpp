// Every entry of wpt's urltestdata.json (and its JavaScript-only companion), run as the
// wpt harness runs them with `new URL(input, base)`: the base is parsed first, a failure
// of either is the constructor's failure, and each attribute is compared as JavaScript
// exposes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conformance_data.h"
#include "url/url.h"

namespace kelvorin::url {
namespace {

using nlohmann::json;
using testing::printable;

// The URL's attributes as the URL API in JavaScript spells them.
std::string attribute(const Url& url, std::string_view name) {
  const auto with_prefix = [](std::string_view prefix, std::optional<std::string_view> part) {
    return part && !part->empty() ? std::string(prefix) + std::string(*part) : std::string();
  };
  const std::string port = url.port() ? std::to_string(*url.port()) : "";
  if (name == "href") return std::string(url.href());
  if (name == "origin") return url.origin();
  if (name == "protocol") return std::string(url.scheme()) + ":";
  if (name == "username") return std::string(url.username());
  if (name == "password") return std::string(url.password());
  if (name == "hostname") return std::string(url.host().value_or(""));
  if (name == "host")
    return std::string(url.host().value_or("")) + (port.empty() ? "" : ":" + port);
  if (name == "port") return port;
  if (name == "pathname") return std::string(url.path());
  if (name == "search") return with_prefix("?", url.query());
  if (name == "hash") return with_prefix("#", url.fragment());
  return "<unknown attribute>";
}

constexpr std::string_view ATTRIBUTES[] = {"href",     "origin", "protocol", "username",
                                           "password", "host",   "hostname", "port",
                                           "pathname", "search", "hash"};

// What is wrong with the parser's answer for one entry; empty when it matches.
std::vector<std::string> check_entry(const json& entry) {
  const std::string input = entry.at("input").get<std::string>();
  std::expected<Url, ParseError> base = std::unexpected(ParseError::Failure);
  const bool has_base = !entry.at("base").is_null();
  if (has_base) base = Url::parse(entry.at("base").get<std::string>());
  const auto url = has_base ? (base ? Url::parse(input, &*base) : base) : Url::parse(input);

  if (entry.value("failure", false)) {
    if (url) return {"parsed to " + printable(url->href()) + " but must fail"};
    return {};
  }
  if (!url) return {"failed but must parse to " + printable(entry.at("href").get<std::string>())};
  std::vector<std::string> problems;
  for (std::string_view name : ATTRIBUTES) {
    // "origin" is left out of entries whose origin the standard leaves open.
    if (!entry.contains(name)) continue;
    const std::string expected = entry.at(name).get<std::string>();
    const std::string actual = attribute(*url, name);
    if (actual != expected) {
      problems.push_back(std::string(name) + " is " + printable(actual) + ", expected " +
                         printable(expected));
    }
  }
  // Its "searchParams" member checks URLSearchParams, which this layer does not have.
  return problems;
}

void run_entries(const json& entries) {
  ASSERT_TRUE(entries.is_array());
  int total = 0;
  int failed = 0;
  for (const json& entry : entries) {
    if (entry.is_string()) continue;  // A comment.
    ++total;
    const auto problems = check_entry(entry);
    if (problems.empty()) continue;
    ++failed;
    std::string message = "input " + printable(entry.at("input").get<std::string>());
    if (!entry.at("base").is_null())
      message += " base " + printable(entry.at("base").get<std::string>());
    for (const auto& problem : problems) message += "\n  " + problem;
    ADD_FAILURE() << message;
  }
  std::printf("%d of %d entries pass\n", total - failed, total);
  EXPECT_GT(total, 0);
}

TEST(UrlTestData, EveryEntryMatches) { run_entries(testing::load_wpt_json("urltestdata.json")); }

// Its input has lone surrogates, which only a JavaScript string can hold; they reach the
// parser as U+FFFD, just as invalid UTF-8 does here.
TEST(UrlTestData, JavaScriptOnlyEntriesMatch) {
  run_entries(testing::load_wpt_json_replacing_lone_surrogates("urltestdata-javascript-only.json"));
}

}  // namespace
}  // namespace kelvorin::url
