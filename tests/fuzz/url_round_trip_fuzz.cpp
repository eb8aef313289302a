// The URL parser on any bytes: it never reads out of bounds or hits undefined behaviour,
// and every URL it accepts serialises to an href that parses again to itself.
//
// The first byte picks a base URL ('0' to '5'; anything else: none); the rest is the
// input, parsed without a base and against the base.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_support.h"
#include "round_trip_check.h"
#include "url/url.h"

namespace {

using kelvorin::url::Url;

const std::array<Url, 6>& bases() {
  static const std::array<Url, 6> all = {
      *Url::parse("https://user:pw@example.org:8080/dir/file?q=1#frag"),
      *Url::parse("file:///C:/dir/x"),
      *Url::parse("file://host/share/x"),
      *Url::parse("sc://h/a/b"),
      *Url::parse("sc:/a/b"),
      *Url::parse("about:blank"),
  };
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Url* base = nullptr;
  if (data[0] >= '0' && data[0] < '0' + bases().size()) base = &bases()[data[0] - '0'];
  const auto input = kelvorin::fuzz::as_text(data + 1, size - 1);
  if (const auto fault = kelvorin::url::find_round_trip_fault(input, base)) {
    kelvorin::fuzz::fail("a parsed URL round-trips",
                         "input \"" + kelvorin::fuzz::printable(input) + "\": " + *fault);
  }
  return 0;
}
