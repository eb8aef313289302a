// wpt's toascii.json and IdnaTestV2.json, run as wpt's harness runs them: each input is
// the host of "https://<input>/x", which either fails to parse or has exactly the expected
// host. IdnaTestV2.json holds UTS #46 vectors already filtered to those the URL Standard
// applies (see the file's second comment).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "conformance_data.h"
#include "url/url.h"

namespace kelvorin::url {
namespace {

using nlohmann::json;
using testing::printable;

// What is wrong with the host parsed out of "https://<input>/x"; empty when it matches.
std::string check_host_entry(const json& entry) {
  const std::string input = entry.at("input").get<std::string>();
  const auto url = Url::parse("https://" + input + "/x");
  if (entry.at("output").is_null()) {
    return url ? "parsed to " + printable(url->href()) + " but must fail" : "";
  }
  const std::string expected = entry.at("output").get<std::string>();
  if (!url) return "failed but must give host " + printable(expected);
  if (url->host() != expected || url->path() != "/x" ||
      url->href() != "https://" + expected + "/x") {
    return "gave " + printable(url->href()) + ", expected host " + printable(expected);
  }
  return "";
}

// Runs every test object of `entries` except those in `skipped` (input -> reason).
void run_host_entries(const json& entries, const std::map<std::string, std::string>& skipped) {
  ASSERT_TRUE(entries.is_array());
  int total = 0;
  int failed = 0;
  int skipped_count = 0;
  for (const json& entry : entries) {
    if (entry.is_string()) continue;  // A comment.
    ++total;
    const std::string input = entry.at("input").get<std::string>();
    if (skipped.contains(input)) {
      ++skipped_count;
      continue;
    }
    const std::string problem = check_host_entry(entry);
    if (problem.empty()) continue;
    ++failed;
    ADD_FAILURE() << "input " << printable(input) << " (" << entry.value("comment", "")
                  << "): " << problem;
  }
  std::printf("%d of %d entries pass, %d skipped\n", total - failed - skipped_count, total,
              skipped_count);
  EXPECT_GT(total, 0);
}

TEST(IdnaConformance, ToAsciiEntriesMatch) {
  run_host_entries(testing::load_wpt_json("toascii.json"), {});
}

TEST(IdnaConformance, IdnaTestV2EntriesMatch) {
  const std::map<std::string, std::string> skipped = {
      // wpt's harness skips it too: an empty host cannot be written into a URL, and the
      // URL Standard's domain to ASCII refuses the empty result that UTS #46 gives.
      {"", "empty input"},
      // U+32931 and U+32B9A were assigned after Unicode 15.0; ICU 72's UTS #46 table
      // holds them as unassigned, so it refuses them, and no rewrite can teach it a
      // character's properties.
      {"\U00032931"
       "20.\u97F3.\uA866"
       "1.",
       "code point newer than ICU's Unicode data"},
      {"\U00032B9A"
       "9\uA369\u17D3.ss",
       "code point newer than ICU's Unicode data"},
      {"\U00032B9A"
       "9\uA369\u17D3.SS",
       "code point newer than ICU's Unicode data"},
  };
  run_host_entries(testing::load_wpt_json_replacing_lone_surrogates("IdnaTestV2.json"), skipped);
}

}  // namespace
}  // namespace kelvorin::url
