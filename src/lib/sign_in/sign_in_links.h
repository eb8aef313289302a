#pragma once

// Which incoming texts may be sign-in callback links, and where such a link takes the
// window. Pure: safe on any thread. Each incoming text is parsed once, and the parsed link
// goes on to the mapping.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin {

inline constexpr std::string_view DEEP_LINK_SCHEME = "kelvorin";

// Whether a link may be a sign-in callback link: its scheme is "kelvorin" or its path
// starts "/auth/callback". The test of parsed links, such as the desktop's opened URLs.
bool is_link_candidate(const url::Url& link);

// The link candidate in one incoming text, parsed, or nothing. The text is trimmed of
// Unicode white space; a result starting "kelvorin:" is taken whole; one that parses as a
// URL is taken when is_link_candidate; one that does not parse gives the piece from its
// first "kelvorin://" up to the next "|". A candidate that does not parse as a URL (with
// no base) is dropped here: it could give no target.
std::optional<url::Url> link_candidate(std::string_view text);

// The web application's callback URL for a sign-in callback link: `base` without trailing
// "/", then the callback path ("/auth/callback" for kelvorin://auth and
// kelvorin://auth/callback, else the link's own path), then "?" and the link's query when
// it has one. Nothing when `link` is no sign-in callback link, or when its callback path
// holds a "\".
std::optional<std::string> auth_callback_target(std::string_view base, const url::Url& link);

}  // namespace kelvorin
