#pragma once

// Reading the shared web-platform-tests vectors (KELVORIN_TESTDATA_DIR/wpt) for the
// conformance tests, and naming an entry in a failure message.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kelvorin::url::testing {

// The parsed JSON of wpt/<file_name>. Fails the calling test (and returns null) when the
// file is missing or is not JSON.
nlohmann::json load_wpt_json(std::string_view file_name);

// The same, for a file whose strings may hold lone UTF-16 surrogate escapes: each lone
// surrogate reads as U+FFFD, as a JavaScript string does when it becomes a URL's input.
nlohmann::json load_wpt_json_replacing_lone_surrogates(std::string_view file_name);

// `text` as a C-like quoted literal with control and non-ASCII bytes escaped, so that an
// entry named in a failure message can be found again in the JSON.
std::string printable(std::string_view text);

}  // namespace kelvorin::url::testing
