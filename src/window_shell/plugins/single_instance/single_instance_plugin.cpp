#include "window_shell/plugins/single_instance/single_instance_plugin.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kelvorin::shell {
namespace {

// Whether `code` says that another instance runs, or may run unseen, over the same data.
// An unsafe private folder is one: no launch of this user's can meet another there, so
// each would run alone.
bool refuses_to_run_alone(SingleInstanceError::Code code) {
  switch (code) {
    case SingleInstanceError::Code::LaunchTooLarge:
    case SingleInstanceError::Code::Timeout:
    case SingleInstanceError::Code::UnsafeDirectory:
      return true;
    case SingleInstanceError::Code::InvalidAppId:
    case SingleInstanceError::Code::PathTooLong:
    case SingleInstanceError::Code::System:
      return false;
  }
  return false;
}

}  // namespace

SingleInstancePlugin::SingleInstancePlugin(std::vector<std::string> launch_args, Callback callback,
                                           SingleInstanceOptions options)
    : m_launch_args(std::move(launch_args)),
      m_callback(std::make_shared<const Callback>(std::move(callback))),
      m_options(std::move(options)) {}

SingleInstancePlugin::~SingleInstancePlugin() = default;

std::expected<void, Error> SingleInstancePlugin::start(const AppHandle& app) {
  const Launch launch = current_launch(m_launch_args);
  // The receiver holds the application weakly: the application owns this plug-in, so a
  // strong handle would keep both alive for ever.
  auto on_launch = [weak_app = WeakAppHandle(app), callback = m_callback](Launch received) {
    if (auto running = weak_app.lock()) {
      // The launch's token raises the window if its handling focuses one, and goes with it.
      running->with_activation_token(std::move(received.activation_token), [&] {
        (*callback)(*running, std::move(received.args), std::move(received.cwd));
      });
    }
  };
  auto acquired =
      SingleInstance::acquire(app.config().identifier, launch, std::move(on_launch), m_options);
  if (!acquired && refuses_to_run_alone(acquired.error().code)) {
    // Running on would open a second window beside the running instance's.
    return std::unexpected(Error(acquired.error().message));
  }
  if (!acquired) {
    std::fprintf(stderr,
                 "single-instance: %s; this instance runs without receiving later launches\n",
                 acquired.error().message.c_str());
    return {};
  }
  if (std::holds_alternative<Forwarded>(*acquired)) {
    // The running instance has this launch: nothing of this process may run on, neither
    // a window nor the setup step nor anyone's exit handlers.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  m_instance = std::move(std::get<std::unique_ptr<SingleInstance>>(*acquired));
  return {};
}

}  // namespace kelvorin::shell
