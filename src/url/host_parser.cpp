#include "url/host_parser.h"

#include "url/domain_to_ascii.h"
#include "url/ipv4.h"
#include "url/ipv6.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace kelvorin::url {
namespace {

constexpr auto FAILURE = std::unexpected(ParseError::Failure);

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::expected<void, ParseError> append_opaque_host(std::string& out, std::string_view input) {
  // Step 1; steps 2 and 3 only report validation errors.
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return FAILURE;
  }
  // Step 4.
  append_percent_encoded(out, input, EncodeSet::C0Control);
  return {};
}

// Steps 4 to 8 of the host parser for special schemes: percent-decode, domain to ASCII,
// then IPv4 when the domain ends in a number.
std::expected<void, ParseError> append_domain(std::string& out, std::string_view input) {
  const std::size_t start = out.size();
  std::expected<void, ParseError> result;
  // The parser hands over clean UTF-8, so without a "%" nothing needs decoding or repair.
  // Step 4, then steps 5 and 6 (domain to ASCII with beStrict false).
  if (input.find('%') == std::string_view::npos) {
    result = append_domain_to_ascii(out, input);
  } else {
    // Decoded bytes may not be UTF-8; "UTF-8 decode without BOM" turns them into U+FFFD,
    // which UTS #46 then refuses.
    std::string decoded;
    append_percent_decoded(decoded, input);
    std::string repaired;
    append_utf8_repaired(repaired, decoded);
    result = append_domain_to_ascii(out, repaired);
  }
  if (!result) return result;
  const std::string_view ascii_domain = std::string_view(out).substr(start);
  // Step 8: the domain as written; step 7: IPv4 when it ends in a number.
  if (!ends_in_a_number(ascii_domain)) return {};
  const auto address = parse_ipv4(ascii_domain);
  if (!address) return FAILURE;
  out.resize(start);
  append_ipv4(out, *address);
  return {};
}

}  // namespace

// https://url.spec.whatwg.org/#concept-host-parser, its result serialised
// (https://url.spec.whatwg.org/#concept-host-serializer) onto `out`.
std::expected<void, ParseError> append_host(std::string& out, std::string_view input,
                                            bool is_opaque) {
  // Step 1: an IPv6 address in brackets, for every scheme.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return FAILURE;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return FAILURE;
    out.push_back('[');
    append_ipv6(out, *address);
    out.push_back(']');
    return {};
  }
  // Step 2.
  if (is_opaque) return append_opaque_host(out, input);
  // AD-HOC: Step 3 asserts that the input is not empty. The URL parser never gives an empty
  //         one, but other callers may, and it is a failure for them rather than a crash.
  if (input.empty()) return FAILURE;
  return append_domain(out, input);
}

}  // namespace kelvorin::url
