#pragma once

// The scripts that the bridge puts into pages, and the names they share with the native
// side. The page API runs in the page's own world; the relay runs in SCRIPT_WORLD, which
// only the shell's scripts see.

#include <string>
#include <string_view>

namespace kelvorin::shell::bridge {

// The script world of the relay and the name of its native message handler.
inline constexpr std::string_view SCRIPT_WORLD = "kelvorin-bridge";
inline constexpr std::string_view MESSAGE_HANDLER = "kelvorinBridge";
// The DOM event on the document that carries a call's JSON text to the relay. Scripts of
// plug-ins that call commands dispatch it too, with string ids of their own.
inline constexpr std::string_view CALL_EVENT = "kelvorin-bridge:call";
// The event that the bridge sends a window's page when the window's inner size changes;
// its payload is {"width": …, "height": …} in logical pixels.
inline constexpr std::string_view RESIZED_EVENT = "kelvorin://window-resized";

// The page API: the global object window.__KELVORIN_BRIDGE__ (left out when
// `expose_global` is false) and the drag-region handling, which works either way.
std::string page_api_script(bool expose_global);

// The relay, for SCRIPT_WORLD in the top frame.
std::string_view relay_script();

// A script for SCRIPT_WORLD that hands the event `event` with `payload_json` to the
// listeners of the document named `document` (by its relay), which read the text
// {"event": …, "payload": …} with JSON.parse; the relay of any other document drops it. The
// payload is written into the script as it is, in a string literal: whatever its bytes, it
// stays text to the relay. It must be JSON text, valid UTF-8, for the page to read it.
// Pure; any thread.
std::string relay_delivery_script(std::string_view document, std::string_view event,
                                  std::string_view payload_json);

}  // namespace kelvorin::shell::bridge
