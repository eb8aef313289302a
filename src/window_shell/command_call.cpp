/*
 * Answer holds a shared Channel. Every copy forwards resolve and reject to it, and the atomic flag
 * lets only the first answer reach deliver. When the last copy goes, the Channel's destructor
 * rejects a call that was never answered.
 */
#include "window_shell/command_call.h"

#include <atomic>

namespace kelvorin::shell {

struct Answer::Channel {
  explicit Channel(Deliver deliver) : deliver(std::move(deliver)) {}
  ~Channel() {
    // The exchange both tests and sets the flag, so a racing answer and the destructor cannot both
    // deliver.
    if (!answered.exchange(true) && deliver) {
      try {
        deliver(std::unexpected(std::string("command was dropped without an answer")));
      } catch (...) {
        // A destructor must not throw; the page's promise stays unanswered.
      }
    }
  }

  void answer(std::expected<nlohmann::json, std::string> value) {
    // A later resolve or reject finds the flag already set and is dropped silently.
    if (answered.exchange(true)) return;
    if (deliver) deliver(std::move(value));
  }

  Deliver deliver;
  std::atomic<bool> answered{false};
};

Answer::Answer(Deliver deliver) : m_channel(std::make_shared<Channel>(std::move(deliver))) {}

void Answer::resolve(nlohmann::json value) const { m_channel->answer(std::move(value)); }

void Answer::reject(std::string message) const {
  m_channel->answer(std::unexpected(std::move(message)));
}

bool Answer::answered() const { return m_channel->answered.load(); }

}  // namespace kelvorin::shell
