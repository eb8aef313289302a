// The listeners' payload reading on any text, as an event's payload can carry it: it never
// throws, reads out of bounds, hits undefined behaviour or runs out of stack, and what it
// accepts writes back to a payload that reads the same. Each text it gives then takes the
// listeners' next steps, the candidate step and the sign-in link mapping.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lib/sign_in/incoming_links.h"
#include "lib/sign_in/sign_in_links.h"

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload = kelvorin::fuzz::as_text(data, size);
  const auto texts = kelvorin::read_link_texts(payload);
  if (!texts) return 0;

  const std::string written = nlohmann::json(*texts).dump();
  const auto again = kelvorin::read_link_texts(written);
  check(again && *again == *texts, "accepted texts write back to a payload that reads the same",
        printable(payload));

  for (const std::string& text : *texts) {
    if (const auto candidate = kelvorin::link_candidate(text)) {
      (void)kelvorin::auth_callback_target("https://app.kelvorin.example", *candidate);
    }
  }
  return 0;
}
