// Pseudo-random and mutated inputs (fixed seeds, so every run reads the same bytes) fed to
// find_round_trip_fault: the parser must not crash, and whatever it accepts must serialise
// to an href that parses again to itself.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conformance_data.h"
#include "round_trip_check.h"
#include "url/url_parser.h"

namespace kelvorin::url {
namespace {

using testing::printable;

// Pieces that steer the parser into its less travelled states.
const std::vector<std::string> TOKENS = {
    "http:",
    "https:",
    "file:",
    "ws:",
    "ftp:",
    "sc:",
    "blob:",
    "javascript:",
    "//",
    "/",
    "\\",
    "..",
    ".",
    "%2e",
    "%2E%2e",
    "%",
    "%41",
    "%zz",
    "@",
    ":",
    "::",
    "[",
    "]",
    "[::1]",
    "[1:2::3]",
    "[::ffff:1.2.3.4]",
    "?",
    "#",
    "C:",
    "c|",
    "|",
    " ",
    "\t",
    "\n",
    "\r",
    "\x01",
    "xn--",
    "xn--zca",
    "ß",
    "\xE2\x80\x8D",
    "\xD8\xA7",
    "\xEF\xBF\xBD",
    "0x",
    "0x7f",
    "08",
    "0",
    "1",
    "255",
    "256",
    "4294967295",
    "4294967296",
    "localhost",
    "example.com",
    "user",
    "pass",
    ":8080",
    ":0",
    ":65536",
    "a",
    "Z",
    "\xC3",
    "\x80",
    "\xF0\x9F\x92\xA9",
    "\xED\xA0\x80",
    "\xFF",
    "^",
    "`",
    "{",
    "'",
    "\"",
    "<",
    ">",
};

std::string random_input(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<std::size_t> token(0, TOKENS.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> coin(0, 9);
  std::string input;
  for (int n = length(random); n > 0; --n) {
    if (coin(random) == 0) {
      input.push_back(static_cast<char>(byte(random)));
    } else {
      input += TOKENS[token(random)];
    }
  }
  return input;
}

// A copy of `input` with a few random edits: replaced, inserted and removed bytes, and
// tokens spliced in.
std::string mutated(std::string input, std::mt19937& random) {
  std::uniform_int_distribution<int> edits(1, 4);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> token(0, TOKENS.size() - 1);
  for (int n = edits(random); n > 0; --n) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, input.size())(random);
    switch (kind(random)) {
      case 0:
        if (at < input.size()) input[at] = static_cast<char>(byte(random));
        break;
      case 1:
        input.insert(at, 1, static_cast<char>(byte(random)));
        break;
      case 2:
        if (at < input.size()) input.erase(at, 1);
        break;
      default:
        input.insert(at, TOKENS[token(random)]);
        break;
    }
  }
  return input;
}

std::vector<Url> bases() {
  std::vector<Url> result;
  for (const char* text : {"https://user:pw@example.org:8080/dir/file?q=1#frag", "file:///C:/dir/x",
                           "file://host/share/x", "sc://h/a/b", "sc:/a/b", "about:blank"}) {
    result.push_back(*Url::parse(text));
  }
  return result;
}

TEST(RoundTripFuzz, RandomInputsRoundTrip) {
  std::mt19937 random(20240517);
  const std::vector<Url> all_bases = bases();
  int faults = 0;
  for (int i = 0; i < 6000 && faults < 20; ++i) {
    const std::string input = random_input(random);
    const Url& base = all_bases[static_cast<std::size_t>(i) % all_bases.size()];
    if (const auto fault = find_round_trip_fault(input, &base)) {
      ++faults;
      ADD_FAILURE() << "input " << printable(input) << ": " << *fault;
    }
  }
}

TEST(RoundTripFuzz, MutatedConformanceInputsRoundTrip) {
  const auto entries = testing::load_wpt_json("urltestdata.json");
  ASSERT_TRUE(entries.is_array());
  std::mt19937 random(7);
  const std::vector<Url> all_bases = bases();
  int faults = 0;
  int checked = 0;
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    const std::string input = entry.at("input").get<std::string>();
    for (int copy = 0; copy < 5 && faults < 20; ++copy, ++checked) {
      const std::string variant = mutated(input, random);
      const Url& base = all_bases[static_cast<std::size_t>(checked) % all_bases.size()];
      if (const auto fault = find_round_trip_fault(variant, &base)) {
        ++faults;
        ADD_FAILURE() << "input " << printable(variant) << ": " << *fault;
      }
    }
  }
  EXPECT_GT(checked, 4000);
}

// Common URLs, of the shape the parser reads by a shortcut, and small edits of them, many of
// which leave the shape and many of which step just outside it.
TEST(RoundTripFuzz, MutatedCommonUrlsRoundTrip) {
  const std::string common[] = {
      "https://www.example.com/",
      "HTTPS://App.Kelvorin.EXAMPLE:8443/api/v1/users?id=42&lang=en#top",
      "http://192.168.1.10:8080/index.html",
      "wss://cdn.example.org/assets/app.3f2a9c.min.js?v=2",
      "ftp://files.example.net:21/pub/report-2024-q1.pdf",
      "https://docs.example.dev/en-us/guide/getting-started/?q=url+parser&page=2#install",
      "http://a.b/x%20draft/logo@2x.png/.well-known/?code=a%20b#%C3%A9t%C3%A9",
      "ws://h:00080",
  };
  std::mt19937 random(15);
  const std::vector<Url> all_bases = bases();
  int faults = 0;
  int checked = 0;
  for (const std::string& url : common) {
    for (int copy = 0; copy < 800 && faults < 20; ++copy, ++checked) {
      const std::string variant = copy == 0 ? url : mutated(url, random);
      const Url& base = all_bases[static_cast<std::size_t>(checked) % all_bases.size()];
      if (const auto fault = find_round_trip_fault(variant, &base)) {
        ++faults;
        ADD_FAILURE() << "input " << printable(variant) << ": " << *fault;
      }
    }
  }
}

// The checks above compare the shortcut with the full parser only where the shortcut takes
// the input: it must take the common shapes, or they would compare nothing.
TEST(RoundTripFuzz, TheShortcutTakesCommonUrlsAndLeavesTheRest) {
  for (const std::string_view taken :
       {"https://www.example.com/", "http://a.example:8080/x/y.html?q=1&r=%20#frag",
        "wss://cdn.example.org/app.3f2a9c.min.js?v=2", "ftp://files.example.net/pub/"}) {
    EXPECT_TRUE(parse_by_shortcut_only(taken)) << taken;
  }
  for (const std::string_view left :
       {"file:///etc/hosts", "sc://h.example/", "https://h.example/a/../b", "https://h.example/./b",
        "https://h.example/a b", " https://h.example/", "https://1.2.3.4/",
        "https://ex%41mple.com/", "https:h.example", "/relative", ""}) {
    EXPECT_FALSE(parse_by_shortcut_only(left)) << left;
  }
}

// The shortcut reads input in blocks of several bytes: a byte that ends a component or needs
// escaping, and a segment that may be a dot segment, at every offset from the start of input,
// in each component.
TEST(RoundTripFuzz, OddPiecesAtEveryOffset) {
  const char* const pieces[] = {"/.", "/..", "/%2e", "/.%2E/", "/.x",      "/%41", "/./", " ",
                                "`",  "\\",  "{",    "\x7F",   "\xC3\xA9", "?",    "#",   "'",
                                "%",  "@",   ":",    "[",      "A",        "/"};
  int faults = 0;
  for (const char* piece : pieces) {
    for (std::size_t length = 0; length < 48 && faults < 20; ++length) {
      const std::string run(length, 'a');
      const std::string tail(length, 'b');
      for (const std::string& input :
           {"https://" + run + piece + "x.example/p",
            "https://h.example/" + run + piece + "/" + tail, "https://h.example/" + run + piece,
            "wss://h/p?" + run + piece + "&b", "http://h/#" + run + piece + "z",
            "https://" + run + ".example" + piece}) {
        if (const auto fault = find_round_trip_fault(input)) {
          ++faults;
          ADD_FAILURE() << "input " << printable(input) << ": " << *fault;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvorin::url
