// wpt's percent-encoding.json, run as its harness runs it: a link
// "https://doesnotmatter.invalid/?<input>#<input>" whose query must be the output for the
// document's encoding and whose fragment must be the UTF-8 output. This parser only
// encodes queries as UTF-8, so only the "utf-8" outputs run; the others need a page in
// another encoding and are counted as skipped.

#include <gtest/gtest.h>

#include "conformance_data.h"
#include "url/url.h"

namespace kelvorin::url {
namespace {

using nlohmann::json;
using testing::printable;

TEST(PercentEncodingConformance, Utf8OutputsMatch) {
  const json entries = testing::load_wpt_json("percent-encoding.json");
  ASSERT_TRUE(entries.is_array());
  int total = 0;
  int passed = 0;
  int skipped = 0;
  for (const json& entry : entries) {
    if (entry.is_string()) continue;  // A comment.
    const std::string input = entry.at("input").get<std::string>();
    for (const auto& [encoding, output] : entry.at("output").items()) {
      ++total;
      if (encoding != "utf-8") {
        ++skipped;  // Queries in the encoding of a non-UTF-8 document: not supported here.
        continue;
      }
      const std::string expected = output.get<std::string>();
      const auto url = Url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
      if (url && url->query() == expected && url->fragment() == expected) {
        ++passed;
        continue;
      }
      ADD_FAILURE() << "input " << printable(input) << " gave "
                    << (url ? printable(url->href()) : "failure")
                    << ", expected query and fragment " << printable(expected);
    }
  }
  std::printf("%d of %d cases pass, %d skipped (encodings other than UTF-8)\n", passed, total,
              skipped);
  EXPECT_EQ(passed + skipped, total);
}

}  // namespace
}  // namespace kelvorin::url
