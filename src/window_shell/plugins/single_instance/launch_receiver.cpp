#include "window_shell/plugins/single_instance/launch_receiver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "window_shell/plugins/single_instance/socket_io.h"
#include "window_shell/posix/poll_timeout.h"

namespace kelvorin::shell {
namespace {

// Launches acknowledged but not yet handed to the callback. A slow callback thus holds
// back new connections instead of letting memory grow without end (connections already
// open still finish, so the queue can pass this by MAX_OPEN_CONNECTIONS).
constexpr std::size_t MAX_PENDING = 64;

// How long the receiving thread leaves the listener alone when it cannot accept for lack
// of descriptors or memory, or while the queue of launches is full.
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(100);

void report(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::expected<std::unique_ptr<LaunchReceiver>, SingleInstanceError> LaunchReceiver::start(
    OwnedSocket socket, std::function<void(Launch)> on_launch,
    std::chrono::milliseconds receive_timeout) {
  std::array<int, 2> stop{};
  if (::pipe2(stop.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return std::unexpected(system_error("pipe2"));
  }
  std::unique_ptr<LaunchReceiver> receiver(
      new LaunchReceiver(std::move(socket), std::move(on_launch), receive_timeout,
                         UniqueFd(stop[0]), UniqueFd(stop[1])));
  try {
    // Waited for at the end: the callback reaches into the application that owns this.
    receiver->m_worker.emplace(SerialWorker::AtDestruction::WaitForRunningTask,
                               [r = receiver.get()](std::string_view text) {
                                 report(text);
                                 r->request_stop();
                               });
    receiver->m_receiving = std::thread([r = receiver.get()] { r->receive_loop(); });
  } catch (const std::system_error& error) {
    // The destructor stops whichever thread did start and gives up the socket.
    return std::unexpected(SingleInstanceError{SingleInstanceError::Code::System,
                                               std::string("thread: ") + error.what()});
  }
  return receiver;
}

LaunchReceiver::LaunchReceiver(OwnedSocket socket, std::function<void(Launch)> on_launch,
                               std::chrono::milliseconds receive_timeout, UniqueFd stop_read,
                               UniqueFd stop_write)
    : m_on_launch(std::move(on_launch)),
      m_receive_timeout(receive_timeout),
      m_socket(std::move(socket)),
      m_stop_read(std::move(stop_read)),
      m_stop_write(std::move(stop_write)) {}

LaunchReceiver::~LaunchReceiver() {
  request_stop();
  // Launches still queued are dropped at once, not after the receiving thread has ended;
  // that thread posts to the worker, so the worker goes only once it has.
  if (m_worker) m_worker->stop();
  if (m_receiving.joinable()) m_receiving.join();
  m_worker.reset();
  give_up_socket();
}

void LaunchReceiver::request_stop() {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
  }
  char byte = 1;
  // The pipe is empty until now and only ever gets this one byte, so the write cannot
  // fail for lack of room.
  [[maybe_unused]] auto written = ::write(m_stop_write.get(), &byte, 1);
}

void LaunchReceiver::give_up_socket() {
  if (!m_socket.listener.valid()) return;
  // Closing first makes waiting launches see a refused or reset connection; removing the
  // file before releasing the lock means the next lock holder finds the place free.
  m_socket.listener.reset();
  struct stat info {};
  if (::lstat(m_socket.path.c_str(), &info) == 0 && info.st_dev == m_socket.device &&
      info.st_ino == m_socket.inode) {
    ::unlink(m_socket.path.c_str());
  }
  m_socket.lock.reset();
}

void LaunchReceiver::receive_loop() {
  // Oldest first. Bounded by MAX_OPEN_CONNECTIONS.
  std::vector<IncomingLaunch> open;
  std::vector<pollfd> fds;
  Deadline accept_again = Deadline::min();
  for (;;) {
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping) break;
    }
    const bool room = m_worker->waiting() < MAX_PENDING;
    auto now = std::chrono::steady_clock::now();
    const bool accepting = room && now >= accept_again;
    // A full queue frees up only as the worker takes launches; it is looked at again
    // after a pause rather than woken, as it fills only behind a very slow callback.
    Deadline wake = accepting ? Deadline::max() : room ? accept_again : now + ACCEPT_PAUSE;
    fds.clear();
    fds.push_back(pollfd{m_stop_read.get(), POLLIN, 0});
    // poll() passes over a negative descriptor.
    fds.push_back(pollfd{accepting ? m_socket.listener.get() : -1, POLLIN, 0});
    for (const auto& connection : open) {
      fds.push_back(pollfd{connection.fd(), connection.events(), 0});
      wake = std::min(wake, connection.deadline());
    }
    if (::poll(fds.data(), fds.size(), poll_timeout(wake)) < 0 && errno != EINTR) {
      // Only a lack of kernel memory gets here; give it time instead of spinning.
      std::this_thread::sleep_for(ACCEPT_PAUSE);
      continue;
    }
    if (fds[0].revents != 0) break;

    now = std::chrono::steady_clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (!serve(open[i], fds[i + 2].revents, now)) continue;
      if (kept != i) open[kept] = std::move(open[i]);
      ++kept;
    }
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(kept), open.end());
    if (fds[1].revents != 0) accept_one(open, now, accept_again);
  }
  give_up_socket();
}

void LaunchReceiver::accept_one(std::vector<IncomingLaunch>& open, Deadline now,
                                Deadline& accept_again) {
  UniqueFd accepted(
      ::accept4(m_socket.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!accepted.valid()) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // The waiting connection would wake the loop again at once.
      accept_again = now + ACCEPT_PAUSE;
    }
    return;
  }
  auto peer = peer_uid(accepted.get());
  if (!peer || *peer != ::geteuid()) return;
  IncomingLaunch connection(std::move(accepted), now + m_receive_timeout);
  // A launch sends its message as soon as it has connected, so it is mostly here already
  // and done with before it could take another's place.
  if (!serve(connection, POLLIN, now)) return;
  if (open.size() >= MAX_OPEN_CONNECTIONS) open.erase(open.begin());
  open.push_back(std::move(connection));
}

bool LaunchReceiver::serve(IncomingLaunch& connection, short revents, Deadline now) {
  if (revents != 0) {
    switch (connection.advance()) {
      case IncomingLaunch::Step::Finished:
        // Queued only once the acknowledgement is out: a sender that does not get it
        // tries again, so queuing it before would hand the same launch over twice.
        queue(connection.take_launch());
        return false;
      case IncomingLaunch::Step::Dropped:
        return false;
      case IncomingLaunch::Step::Reading:
      case IncomingLaunch::Step::Acknowledging:
        break;
    }
  }
  return now < connection.deadline();
}

void LaunchReceiver::queue(Launch launch) {
  m_worker->post([this, launch = std::move(launch)]() mutable { m_on_launch(std::move(launch)); });
}

}  // namespace kelvorin::shell
