// The listeners' payload reading on any text, as an event's payload can carry it: it never
// reads out of bounds, hits undefined behaviour or runs out of stack, what it accepts
// writes back to a payload that reads the same, and the URL reading accepts a payload
// exactly when every text of it is an absolute URL.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "lib/deep_link_payload.h"
#include "url/url.h"

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload = kelvorin::fuzz::as_text(data, size);
  const auto texts = kelvorin::read_link_texts(payload);
  const auto urls = kelvorin::read_absolute_urls(payload);
  if (!texts) {
    check(!urls, "the URL reading accepts only what the text reading accepts", printable(payload));
    return 0;
  }

  const std::string written = nlohmann::json(*texts).dump();
  const auto again = kelvorin::read_link_texts(written);
  check(again && *again == *texts, "accepted texts write back to a payload that reads the same",
        printable(payload));

  bool all_absolute = true;
  for (const std::string& text : *texts) all_absolute = all_absolute && kelvorin::url::Url::parse(text);
  check(urls.has_value() == all_absolute, "URLs are read exactly when every text is one",
        printable(payload));
  if (urls) {
    check(urls->size() == texts->size(), "one URL per text", printable(payload));
    for (std::size_t i = 0; i < urls->size(); ++i) {
      check((*urls)[i] == *kelvorin::url::Url::parse((*texts)[i]), "each URL is its text parsed",
            printable(payload));
    }
  }
  return 0;
}
