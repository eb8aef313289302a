#pragma once

// The events of the window shell's event loop. Every run event is offered to the plug-ins
// in registration order and then to the run-event handler, on the UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url/url.h"

namespace kelvorin::shell {

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

namespace run_event {

// The loop runs; the setup step has already run.
struct Ready {};
// Something asked the loop to end: AppHandle::exit (with its status) or the last window
// closing (no status, which ends with 0).
struct ExitRequested {
  std::optional<int> status;
};
// The loop has ended; the process ends with `status` right after the handler returns.
struct Exit {
  int status = 0;
};

enum class WindowEventKind {
  Resized,         // `size` holds the new inner size
  Moved,           // `position` holds the new outer position
  Focused,         // `focused` says whether the window now has the focus
  CloseRequested,  // the user asked to close it; the window closes right after
  Destroyed,       // the window and its web view are gone; its label is free again
};

struct WindowEvent {
  std::string label{};
  WindowEventKind kind = WindowEventKind::Resized;
  LogicalSize size{};
  LogicalPosition position{};
  bool focused = false;
};

enum class WebViewEventKind {
  ProcessTerminated,  // the web process of the view ended (crash or memory limit)
};

struct WebViewEvent {
  std::string label;
  WebViewEventKind kind = WebViewEventKind::ProcessTerminated;
};

// A menu item was activated; `id` is the item's id.
struct MenuEvent {
  std::string id;
};

// The desktop asked an already running application to show itself.
struct Reopen {
  bool has_visible_windows = false;
};

// The desktop asked the application to open these URLs, in its order.
struct Opened {
  std::vector<url::Url> urls;
};

// The desktop's network monitor reports the network available: it came up, or it changed
// (another connection, a new route). Nothing is reported when it goes away, and a machine
// whose only network is loopback has none to report.
struct NetworkAvailable {};

}  // namespace run_event

using RunEvent = std::variant<run_event::Ready, run_event::ExitRequested, run_event::Exit,
                              run_event::WindowEvent, run_event::WebViewEvent, run_event::MenuEvent,
                              run_event::Reopen, run_event::Opened, run_event::NetworkAvailable>;

// A short name of the event's kind ("Ready", "Opened", ...), for logs and test output.
std::string_view run_event_name(const RunEvent& event);

}  // namespace kelvorin::shell
