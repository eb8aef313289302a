#pragma once

// Everything a window with one web view is built from. Plain data; the handlers run on
// the UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/color.h"
#include "window_shell/run_event.h"

namespace kelvorin::shell {

struct WindowSettings;

// Whether the window's web view may load `url`, in its main frame or in any frame: links,
// scripts, redirects, responses and the window's own navigate calls alike. A judgement
// only: it may be asked several times about one navigation (at its start, at its response,
// when it fails) and must hand nothing on. UI thread.
using NavigationFilter = std::function<bool(const url::Url& url)>;

// A navigation that the filter refused, handed on once.
struct RefusedNavigation {
  url::Url url;
  // The user clicked a link or submitted a form for it (in the page or in one of its
  // frames). Otherwise a page's script, a refresh or a server redirect started it.
  bool clicked = false;
};

// Told about the refused navigations that the window itself would have made: every
// clicked one, wherever the click was, and every other refused navigation of the main
// frame to an http, https, mailto or tel address, once the engine shows it is the main
// frame's (its response came or its load failed). Never about a frame's navigation that no
// click started, nor twice about one navigation. The page stays. UI thread.
using RefusedNavigationHandler = std::function<void(const RefusedNavigation& navigation)>;

// Who asked for a new window, as far as the shell can tell.
struct NewWindowFeatures {
  // The user clicked for the request; a script (a timer, say) asked on its own otherwise.
  bool clicked = false;
  // The window's own document asked (its window.open); otherwise one of its frames, or a
  // road the shell cannot place (a link or form with target "_blank", wherever it was).
  bool main_frame = false;
};

// The answer to a new-window request.
struct NewWindowAnswer {
  enum class Kind {
    Allow,   // the shell opens a window of its own for the request
    Create,  // the shell opens a window built from `settings` for the request
    Deny,    // no window opens; the request goes nowhere
  };
  Kind kind = Kind::Deny;
  std::shared_ptr<const WindowSettings> settings;  // set for Create only

  static NewWindowAnswer allow() { return {Kind::Allow, nullptr}; }
  static NewWindowAnswer deny() { return {Kind::Deny, nullptr}; }
  static NewWindowAnswer create(WindowSettings settings);
};

// Asked when a page requests a new window (a target=_blank link, window.open, also from a
// timer without a click). A request with no address (window.open()) is denied without
// asking. UI thread.
using NewWindowHandler =
    std::function<NewWindowAnswer(const url::Url& url, const NewWindowFeatures& features)>;

// Why the web content process of a window's web view ended.
enum class WebProcessEnd {
  Crashed,               // it crashed or was killed (the kernel's out-of-memory killer, say)
  ExceededMemoryLimit,   // the engine ended it for using too much memory
  TerminatedByTheShell,  // the shell asked for it (the program never does so today)
};

// Told when the web content process of the window's web view has ended: the view keeps
// its last picture and runs nothing until it loads again (Window::reload, navigate). UI
// thread.
using WebProcessEndHandler = std::function<void(WebProcessEnd reason)>;

// A download that a page of the window started or asked for, refused by the shell before
// any destination was chosen: nothing was written, replaced or removed, and the page
// stays. A link or a script with a download attribute (to its own host, a Blob or a data:
// address), a response sent as an attachment or one the view cannot show, in the main
// frame or in a frame, clicked or not.
struct RefusedDownload {
  // The address it would have come from, as the engine gave it (blob: and data: too).
  std::string url;
  // The file name that the page or the server suggested; empty when none is known.
  std::string suggested_name;
};

// Told once about every refused download of the window's pages. UI thread.
using RefusedDownloadHandler = std::function<void(const RefusedDownload& download)>;

// Told of each press of a mouse button or a key, and each touch, that the user makes on the
// window's web view, before the page hears of it; never of what a page's script makes up.
// UI thread.
using UserInputHandler = std::function<void()>;

// What a page asks the user to allow.
enum class PermissionKind {
  UserMedia,  // camera and microphone (getUserMedia); `audio` and `video` say which
  Other,      // everything else: screen capture, notifications, location, clipboard, ...
};

struct PermissionRequest {
  // The URL of the page in the requesting web view's main frame when the request came.
  url::Url page_url;
  PermissionKind kind = PermissionKind::Other;
  bool audio = false;  // a microphone
  bool video = false;  // a camera
};

// Asked for the user-media requests of the window's pages; true allows the request. Other
// kinds are refused without asking. UI thread.
using PermissionHandler = std::function<bool(const PermissionRequest& request)>;

// The answer to `request`: only a user-media request for a microphone or camera that
// `handler` allows is allowed; without a handler, everything is refused. Asks `handler`
// for user-media requests only.
bool answer_permission(const PermissionHandler& handler, const PermissionRequest& request);

// The steps of a navigation, as every runtime takes them with a window's settings. The
// engine asks first at its navigation decision; what it let start without a verdict is
// judged again at its response, or, for the main frame, when its load fails before one.
enum class NavigationStart {
  Load,               // the filter admits it: it goes ahead, and nothing more is asked
  Refuse,             // it never starts (a refused click was handed on here already)
  LoadUntilAnswered,  // refused, but only its response or failure shows whose it is
};
NavigationStart decide_navigation_start(const WindowSettings& settings, std::string_view uri,
                                        bool clicked);
// At the response of a navigation (`main_frame`: of the main frame's own document): true
// lets it load. A refused one is stopped; the main frame's is handed on.
bool decide_navigation_response(const WindowSettings& settings, std::string_view uri,
                                bool main_frame);
// The main frame's load of `uri` failed before any response, and not because the shell or
// a newer load ended it: true when it was refused and so handed on (the page stays).
bool decide_navigation_failure(const WindowSettings& settings, std::string_view uri);

// Why a main-frame load ended without a page, as the engine reports it.
enum class LoadFailureCause {
  // Ended on purpose: cancelled (the shell stopped it, or a newer load took its place) or
  // interrupted because its response was not to be shown.
  Stopped,
  // The engine itself declined the address (a scheme it cannot show, a port it blocks).
  Declined,
  // No page came: the connection was refused or broke, the name did not resolve, time ran
  // out, the certificate was not trusted.
  NoPage,
};

// A failed main-frame load of an address that the window's filter admits.
struct LoadFailure {
  url::Url url;
  // Why, in words: the engine's error text, or which check a certificate failed.
  std::string reason;
};

// Told once about each main-frame load of an admitted address that ended without a page
// (LoadFailureCause::NoPage). The page shown before stays until the handler moves the
// window; the engine shows no error page of its own over it. UI thread.
using LoadFailureHandler = std::function<void(const LoadFailure& failure)>;

// The main frame's load of `uri` ended without a page for `cause`, in words `reason`. A
// refused address is handed on as decide_navigation_failure does, unless it was Stopped;
// an admitted one goes to the window's load-failure handler when it is NoPage. True when
// it was handed on or told, and so the engine must not show its error page over what the
// handler does (the engine shows none for a Stopped load; one it Declined keeps its own).
bool decide_load_failure(const WindowSettings& settings, std::string_view uri,
                         LoadFailureCause cause, std::string_view reason);

enum class TitleBarStyle { Visible, Transparent, Overlay };

// How the web view may use the GPU to draw its pages.
enum class HardwareAcceleration {
  EngineDefault,  // as the engine decides: its compositing of layers, animations, WebGL
  // Pages drawn without the engine's compositing, for machines where that would run on a
  // software GL and cost memory and CPU for nothing. WebGL and video still work where the
  // engine allows them without it.
  Never,
};

struct WindowSettings {
  // The label of the window and of its web view; unique among open windows.
  std::string label;
  // A path on the built-in origin ("splash.html", "/offline.html"); the web view opens on
  // it. Empty: "index.html".
  std::string start_page;
  // On: a navigation asked of the window while it shows its start page takes the start
  // page's place in the history instead of adding an entry after it, so going back never
  // returns there. For a start page that leads on to the content once and only once.
  bool leave_start_page_by_replacing = false;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool centered = false;
  // Whether the window (and its web view) takes the focus when it opens.
  bool focused = true;
  // The background of the window and of the web view before and behind the page.
  std::optional<Color> background_color;
  // Run at document start in the main frame only, on every page (built-in and remote),
  // before any script of the page, in this order.
  std::vector<std::string> initialization_scripts;
  // Applies to the window's popups as well: they share its web view's settings.
  HardwareAcceleration hardware_acceleration = HardwareAcceleration::EngineDefault;
  // Off: files dropped on the web view are left to the page, and the shell reports no
  // drop. On (the shell taking drops itself) is not supported here: build_window refuses.
  bool file_drop_enabled = false;
  NavigationFilter navigation_filter;              // empty: every navigation goes ahead
  RefusedNavigationHandler on_refused_navigation;  // empty: refused navigations are dropped
  NewWindowHandler on_new_window;                  // empty: every request is denied
  PermissionHandler on_permission;                 // empty: every request is refused
  WebProcessEndHandler on_web_process_end;         // empty: the view stays as it is
  RefusedDownloadHandler on_refused_download;      // empty: refused without a word
  UserInputHandler on_user_input;                  // empty: nobody is told
  LoadFailureHandler on_load_failed;               // empty: the engine shows its error page

  // macOS only: accepted and kept, no effect on this platform.
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  std::optional<LogicalPosition> traffic_light_position;
};

}  // namespace kelvorin::shell
