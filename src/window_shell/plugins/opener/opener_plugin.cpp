/*
 * Opens URLs with the desktop's default handler, both for the program and for pages. A page's
 * open_url call passes, in order, the argument checks, a parse of the URL, the access authority's
 * opener scope and the optional page gate. Then open_url hands the parsed URL's text to the
 * launcher or, without one, to the application handle that start saved. open_path and
 * reveal_item_in_dir are claimed only to be rejected.
 */
#include "window_shell/plugins/opener/opener_plugin.h"

#include "url/url.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::shell {

// Generated from link_click.js when the program is built.
extern const std::string_view LINK_CLICK_JS;

OpenerPlugin::OpenerPlugin(bool link_click_script, Launcher launcher, PageGate page_gate)
    : m_link_click_script(link_click_script),
      m_launcher(std::move(launcher)),
      m_page_gate(std::move(page_gate)) {}

// The handle is needed for the access authority and the default handler. Until start runs, page
// calls fail the scope check, and open_url fails when no launcher is set.
std::expected<void, Error> OpenerPlugin::start(const AppHandle& app) {
  m_app = app;
  return {};
}

std::optional<std::string> OpenerPlugin::page_script() const {
  if (!m_link_click_script) return std::nullopt;
  return std::string(LINK_CLICK_JS);
}

bool OpenerPlugin::on_command(std::string_view command, CommandCall& call) {
  if (command == "open_url") {
    open_for_page(call);
    return true;
  }
  if (command == "open_path" || command == "reveal_item_in_dir") {
    // Claiming these commands answers them with this rejection rather than letting the shell
    // report them as not found.
    call.answer.reject("command " + call.name + " is not supported by this shell");
    return true;
  }
  return false;
}

void OpenerPlugin::open_for_page(CommandCall& call) const {
  const auto& args = call.args;
  // A non-object argument is compared with its own end iterator, so it falls into the missing-url
  // rejection.
  const auto url_arg = args.is_object() ? args.find("url") : args.end();
  if (url_arg == args.end() || !url_arg->is_string()) {
    call.answer.reject("command " + call.name + " needs a url");
    return;
  }
  std::optional<std::string> app;
  // A null app counts as none, so {"url": ..., "app": null} opens with the default handler.
  if (const auto app_arg = args.find("app"); app_arg != args.end() && !app_arg->is_null()) {
    if (!app_arg->is_string()) {
      call.answer.reject("command " + call.name + " needs an application name as text");
      return;
    }
    app = app_arg->get<std::string>();
  }

  // The scope is checked on the URL as it will be opened, not on the text the page gave.
  const auto url = url::Url::parse(url_arg->get_ref<const std::string&>());
  if (!url) {
    call.answer.reject("the opener cannot open \"" + url_arg->get<std::string>() +
                       "\": it is not a URL");
    return;
  }
  // Only a call that the access authority admitted carries the opener's scope; the URL is
  // then asked of that scope as the authority compiled it, once, with the definition.
  const bool admitted = call.admitted.is_object() && call.admitted.contains("global_scope") &&
                        !call.admitted["global_scope"].is_null();
  const AccessAuthority* access = m_app ? m_app->access_authority() : nullptr;
  if (!admitted || access == nullptr || !access->opener_scope_allows(url->href(), app)) {
    call.answer.reject("the opener's scope does not allow opening " + std::string(url->href()) +
                       (app ? " with " + *app : std::string()));
    return;
  }
  // The gate is asked only after the scope allowed the URL, and an empty gate lets every URL
  // through.
  if (m_page_gate && !m_page_gate(call, *url)) {
    call.answer.reject("the opener dropped " + std::string(url->href()) +
                       ": too many links without a click");
    return;
  }
  // open_url refuses any named app, so a page asking for an app that the scope allowed still fails
  // here, with that error as the rejection.
  if (auto opened = open_url(url->href(), app); !opened) {
    call.answer.reject(opened.error().message);
    return;
  }
  call.answer.resolve(nullptr);
}

std::expected<void, Error> OpenerPlugin::open_url(std::string_view url,
                                                  std::optional<std::string_view> app) const {
  if (app) return std::unexpected(Error("opening a URL with a named application is not offered"));
  const auto parsed = url::Url::parse(url);
  if (!parsed) return std::unexpected(Error("\"" + std::string(url) + "\" is not a URL"));
  // A configured launcher takes precedence over the runtime's handler, and it receives the parsed
  // URL's serialised text rather than the caller's text.
  if (m_launcher) return m_launcher(parsed->to_string());
  if (!m_app) return std::unexpected(Error("the opener has not started"));
  return m_app->open_with_default_handler(parsed->to_string());
}

}  // namespace kelvorin::shell
