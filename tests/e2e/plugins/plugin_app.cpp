// A small application on the GTK runtime with the deep-link and single-instance plug-ins,
// launched as a whole program by the tests. It speaks the single-instance drivers' line
// protocol, so that the same launch tests run against it:
//
//   plugin_app launch APP_ID [ARG...]
//       The launch is {argv[0], ARG...}. A later launch ends inside the build with status
//       0, having printed nothing. The running instance prints "primary" once built,
//       "links-at-setup LINKS" and "setup" from its setup step, "ready" on the Ready
//       event, and for
//       each later launch "launch", its working directory and each argument as hex words.
//       Of the deep-link road it prints, as they happen:
//         "new-url PAYLOAD current=LINKS"   a native listener of "deep-link://new-url"
//         "open-url URLS"                   the open-URL hook's handler
//         "run-event URLS current=LINKS"    the run-event handler on an Opened event
//       LINKS is the plug-in's current links as a JSON array, or null; URLS a JSON array.

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "driver_output.h"
#include "window_shell/builder.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"
#include "window_shell/plugins/single_instance/single_instance_plugin.h"

namespace shell = kelvorin::shell;
using kelvorin::shell::testing::print_line;

namespace {

std::string json_of(const std::vector<kelvorin::url::Url>& urls) {
  nlohmann::json texts = nlohmann::json::array();
  for (const auto& url : urls) texts.push_back(url.to_string());
  return texts.dump();
}

std::string links_of(const shell::AppHandle& app) {
  const auto links = shell::current_deep_links(app);
  return links ? json_of(*links) : std::string("null");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "launch") {
    std::fputs("usage: plugin_app launch APP_ID [ARG...]\n", stderr);
    return 2;
  }
  std::vector<std::string> args{argv[0]};
  args.insert(args.end(), argv + 3, argv + argc);

  shell::AppDefinition definition;
  definition.config.product_name = "Kelvorin";
  definition.config.version = "1.1.3";
  definition.config.identifier = argv[2];
  definition.config.plugins["deep-link"] = {{"desktop", {{"schemes", {"kelvorin"}}}}};

  shell::Builder builder;
  builder.plugin(std::make_unique<shell::DeepLinkPlugin>(args))
      .plugin(std::make_unique<shell::SingleInstancePlugin>(
          args, [](const shell::AppHandle&, std::vector<std::string> launch_args,
                   std::string cwd) { shell::testing::print_launch(cwd, launch_args); }))
      .setup([](const shell::AppHandle& app) -> std::expected<void, shell::Error> {
        app.listen(std::string(shell::NEW_URL_EVENT), [app](const std::string& payload) {
          print_line("new-url " + payload + " current=" + links_of(app));
        });
        shell::on_open_url(app, [](std::vector<kelvorin::url::Url> urls) {
          print_line("open-url " + json_of(urls));
        });
        print_line("links-at-setup " + links_of(app));
        print_line("setup");
        return {};
      });
  auto app = std::move(builder).build(std::move(definition));
  if (!app) {
    std::fprintf(stderr, "cannot build: %s\n", app.error().message.c_str());
    return 1;
  }
  print_line("primary");
  std::move(*app).run([](const shell::AppHandle& handle, const shell::RunEvent& event) {
    if (std::holds_alternative<shell::run_event::Ready>(event)) print_line("ready");
    if (const auto* opened = std::get_if<shell::run_event::Opened>(&event)) {
      print_line("run-event " + json_of(opened->urls) + " current=" + links_of(handle));
    }
  });
}
