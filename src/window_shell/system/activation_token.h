#pragma once

// The token a desktop gives a launch so that the launched program may raise its window:
// an X11 startup-notification id or a Wayland xdg-activation token.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kelvorin::shell {

// Longer than any token a desktop mints (a few dozen characters on every desktop seen).
inline constexpr std::size_t MAX_ACTIVATION_TOKEN_BYTES = 1024;

// Whether `token` can be one a desktop minted: 1 to MAX_ACTIVATION_TOKEN_BYTES visible
// ASCII characters. Anything else is never passed to the window system.
inline bool is_activation_token(std::string_view token) {
  return !token.empty() && token.size() <= MAX_ACTIVATION_TOKEN_BYTES &&
         std::ranges::all_of(token, [](char c) { return c > ' ' && c < '\x7F'; });
}

}  // namespace kelvorin::shell
