// The URL parser's shortcut for common URLs against the full state machine on the same
// bytes: wherever the shortcut takes an input, the full parser must give the same href and
// components, without a base and against one. Url::parse tries the shortcut first, so a
// difference would be a URL that parses otherwise than the standard says, for common input.
//
// The whole input is the URL. Besides corpus/url_shortcut, the seeds are the inputs and
// hrefs of the shared conformance vectors, written into the build tree at run time.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "round_trip_check.h"
#include "url/url.h"

namespace {

using kelvorin::url::Url;

// A special base of the scheme most inputs carry, with every component, so that a
// "special relative or authority" road that copied anything from it would show.
const Url& base() {
  static const Url url = *Url::parse("https://user:pw@example.org:8080/dir/file?q=1#frag");
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = kelvorin::fuzz::as_text(data, size);
  if (const auto fault = kelvorin::url::find_shortcut_fault(input, &base())) {
    kelvorin::fuzz::fail("the shortcut parses as the full parser does",
                         "input \"" + kelvorin::fuzz::printable(input) + "\": " + *fault);
  }
  return 0;
}
