#pragma once

// The single-instance plug-in: one running instance of the application per user. A later
// launch hands its arguments and working directory to the running instance and ends with
// status 0 while the application is built, before any window or setup step.
//
//   builder.plugin(std::make_unique<SingleInstancePlugin>(process_args, on_second_instance));

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window_shell/plugin.h"
#include "window_shell/plugins/single_instance/single_instance.h"

namespace kelvorin::shell {

inline constexpr std::string_view SINGLE_INSTANCE_PLUGIN_NAME = "single-instance";

class SingleInstancePlugin final : public Plugin {
 public:
  // A later launch of the application, in the running instance: that launch's arguments
  // (its launch path first, invalid UTF-8 repaired) and working directory (empty when it
  // could not tell). Called on the plug-in's worker thread, one launch at a time, in the
  // order they arrived. An exception out of it prints its text on standard error and ends
  // the receiving of launches; the application runs on. The application must not be
  // destroyed while a call runs (the program never destroys it).
  using Callback =
      std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;

  // `launch_args`: this process's arguments, program path first; they are what this
  // launch hands over when another instance runs.
  SingleInstancePlugin(std::vector<std::string> launch_args, Callback callback,
                       SingleInstanceOptions options = {});
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return SINGLE_INSTANCE_PLUGIN_NAME; }

  // Main thread, while the application is built, before any display is opened. Under
  // the application identifier: hands this launch (with the activation token of its
  // environment) to the running instance and ends the process with status 0, or becomes
  // the running instance and listens from now on. Fails the build, which ends the process
  // with the reason on standard error, where running on could make a second instance over
  // the same data: an instance runs but this launch's arguments are too large to hand
  // over; an instance holds the lock but does not take the launch in time; the private
  // folder used without $XDG_RUNTIME_DIR belongs to another user or is open to others.
  // When neither can be done for another reason (an identifier that names no file, a
  // failing system call), says why on standard error and lets the application run without
  // single-instance rather than refuse to start.
  //
  // A launch's activation token is held while the callback runs for it: a window focus
  // in that time (a sign-in link's navigation) passes it to the desktop, which then
  // raises the window.
  std::expected<void, Error> start(const AppHandle& app) override;

  // Whether this process receives later launches. Any thread.
  bool listening() const { return m_instance != nullptr; }

 private:
  const std::vector<std::string> m_launch_args;
  const std::shared_ptr<const Callback> m_callback;
  const SingleInstanceOptions m_options;
  std::unique_ptr<SingleInstance> m_instance;
};

}  // namespace kelvorin::shell
