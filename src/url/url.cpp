/*
 * Reads a URL's components as views into its serialised href, using the offsets the parser stored,
 * so no accessor copies or parses anything. The views stay valid only while the Url that owns
 * m_href lives. origin() builds a new string, and for blob URLs it parses the path as a URL of its
 * own.
 */
#include "url/url.h"

#include <charconv>

namespace kelvorin::url {

std::string_view Url::scheme() const { return std::string_view(m_href).substr(0, m_scheme_end); }

std::string_view Url::username() const {
  if (!m_has_host) return {};
  const std::uint32_t start = m_scheme_end + 3;
  return std::string_view(m_href).substr(start, m_username_end - start);
}

std::string_view Url::password() const {
  // Between the ':' at m_username_end and the '@' before the host.
  if (m_username_end >= m_host_start || m_href[m_username_end] != ':') return {};
  return std::string_view(m_href).substr(m_username_end + 1,
                                         m_host_start - 1 - (m_username_end + 1));
}

std::optional<std::string_view> Url::host() const {
  if (!m_has_host) return std::nullopt;
  return std::string_view(m_href).substr(m_host_start, m_host_end - m_host_start);
}

std::optional<std::uint16_t> Url::port() const { return m_port; }

std::string_view Url::path() const {
  // The path runs up to the "?" or the "#", whichever comes first, or else to the end.
  const std::uint32_t end = m_query_start != NONE      ? m_query_start
                            : m_fragment_start != NONE ? m_fragment_start
                                                       : static_cast<std::uint32_t>(m_href.size());
  return std::string_view(m_href).substr(m_path_start, end - m_path_start);
}

std::optional<std::string_view> Url::query() const {
  if (m_query_start == NONE) return std::nullopt;
  const std::uint32_t end =
      m_fragment_start != NONE ? m_fragment_start : static_cast<std::uint32_t>(m_href.size());
  return std::string_view(m_href).substr(m_query_start + 1, end - (m_query_start + 1));
}

std::optional<std::string_view> Url::fragment() const {
  if (m_fragment_start == NONE) return std::nullopt;
  return std::string_view(m_href).substr(m_fragment_start + 1);
}

std::string_view Url::href() const { return m_href; }

// https://url.spec.whatwg.org/#concept-url-origin and
// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
std::string Url::origin() const {
  const std::string_view own_scheme = scheme();
  // A blob origin recurses at most once, since the inner URL's scheme is http or https.
  if (own_scheme == "blob") {
    // The origin of the URL that the blob URL's path names, if it is a web URL.
    const auto inner = parse(path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (own_scheme != "ftp" && own_scheme != "http" && own_scheme != "https" && own_scheme != "ws" &&
      own_scheme != "wss") {
    return "null";  // An opaque origin; "file" is one too, as the standard lets us choose.
  }
  std::string result;
  // m_host_end covers the scheme, "://" and the host; the 6 spare bytes fit ":" and five port
  // digits.
  result.reserve(m_host_end + 6);
  result.append(own_scheme).append("://").append(*host());
  if (m_port) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, *m_port).ptr;
    result.push_back(':');
    result.append(digits, end);
  }
  return result;
}

bool Url::is_special() const { return m_special; }

bool Url::has_opaque_path() const { return m_opaque_path; }

}  // namespace kelvorin::url
