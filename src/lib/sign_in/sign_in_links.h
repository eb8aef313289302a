#pragma once

// Which incoming texts may be sign-in callback links, and where such a link takes the
// window. Pure: safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin {

inline constexpr std::string_view DEEP_LINK_SCHEME = "kelvorin";

// The link candidate in one incoming text, or nothing. The text is trimmed of Unicode
// white space; a result starting "kelvorin:" is taken whole; one that parses as a URL is
// taken whole when its scheme is "kelvorin" or its path starts "/auth/callback"; one that
// does not parse gives the piece from its first "kelvorin://" up to the next "|".
std::optional<std::string> link_candidate(std::string_view text);

// The web application's callback URL for a sign-in callback link: `base` without trailing
// "/", then the callback path ("/auth/callback" for kelvorin://auth and
// kelvorin://auth/callback, else the link's own path), then "?" and the link's query when
// it has one. Nothing when `link` is no sign-in callback link, or when its callback path
// holds a "\".
std::optional<std::string> auth_callback_target(std::string_view base, std::string_view link);

}  // namespace kelvorin
