#include "url/domain_to_ascii.h"

#include <unicode/uidna.h>

#include <array>

#include "url/percent_encoding.h"
#include "url/utf8.h"
#include "url/uts46_update.h"

namespace kelvorin::url {
namespace {

// Each byte lower-cased, or 0 for the bytes that end the ASCII path: non-ASCII bytes and the
// forbidden domain code points (among which is 0 itself).
constexpr std::array<char, 256> build_ascii_lower() {
  std::array<char, 256> table{};
  for (int b = 0; b < 0x80; ++b) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(b))) continue;
    table[b] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
  }
  return table;
}

constexpr std::array<char, 256> ASCII_LOWER = build_ascii_lower();

// Errors that UTS #46 reports but the standard's options switch off: CheckHyphens and
// VerifyDnsLength are false. (ICU 72 has no option to skip these checks, only reports.)
constexpr std::uint32_t IGNORED_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// One UTS #46 instance for the process; ICU's instance is immutable and safe to share
// between threads.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    // UseSTD3ASCIIRules is off (no UIDNA_USE_STD3_RULES); Transitional_Processing is off.
    const std::uint32_t options =
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
    UIDNA* idna = uidna_openUTS46(options, &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

std::expected<void, ParseError> append_uts46_to_ascii(std::string& out, std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::unexpected(ParseError::Failure);
  const std::size_t start = out.size();
  // Punycode of a mapped label is rarely much longer than its UTF-8; retry once if it is.
  std::int32_t capacity = static_cast<std::int32_t>(domain.size()) * 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + static_cast<std::size_t>(capacity));
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                               out.data() + start, capacity, &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = length;
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~IGNORED_ERRORS) != 0) break;
    out.resize(start + static_cast<std::size_t>(length));
    return {};
  }
  out.resize(start);
  return std::unexpected(ParseError::Failure);
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii, with beStrict false.
std::expected<void, ParseError> append_domain_to_ascii(std::string& out, std::string_view domain) {
  const std::size_t start = out.size();
  // UTS #46 maps ASCII by lower-casing it and nothing else; with beStrict false the
  // standard takes that as the whole result, "xn--" labels included. Most domains are
  // ASCII without forbidden code points: lower-case them in the same pass that checks so.
  const std::size_t i = append_mapped_until_zero(out, domain, ASCII_LOWER);
  if (i == domain.size()) {
    // Step 3.1.
    if (domain.empty()) return std::unexpected(ParseError::Failure);
    return {};
  }
  // Step 3.2: an ASCII domain that stopped the pass holds a forbidden domain code point.
  if (is_ascii(domain.substr(i))) return std::unexpected(ParseError::Failure);
  out.resize(start);
  std::string updated;
  if (apply_uts46_update(domain, updated)) domain = updated;
  // Steps 1 and 2.
  auto uts46_result = append_uts46_to_ascii(out, domain);
  if (!uts46_result) return uts46_result;
  // Steps 3.1 and 3.2.
  if (out.size() == start) return std::unexpected(ParseError::Failure);
  bool forbidden = false;
  for (std::size_t j = start; j < out.size(); ++j) {
    forbidden |= is_forbidden_domain_code_point(static_cast<unsigned char>(out[j]));
  }
  if (forbidden) return std::unexpected(ParseError::Failure);
  return {};
}

}  // namespace kelvorin::url
