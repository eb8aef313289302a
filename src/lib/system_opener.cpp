#include "lib/system_opener.h"

namespace kelvorin {

// SEAM(opener): to be routed to the system opener plug-in's open-URL operation once the
// plug-in's header exists.
std::expected<void, shell::Error> open_with_default_handler(const shell::AppHandle& /*app*/,
                                                            std::string_view /*url*/) {
  return std::unexpected(shell::Error("the system opener is not available"));
}

}  // namespace kelvorin
