#include "window_shell/plugins/single_instance/launch_receiver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "window_shell/plugins/single_instance/launch_message.h"
#include "window_shell/plugins/single_instance/socket_io.h"

namespace kelvorin::shell {
namespace {

// Launches acknowledged but not yet handed to the callback. A slow callback thus holds
// back new connections instead of letting memory grow without end.
constexpr std::size_t MAX_PENDING = 64;

// How long the receiving thread rests when it cannot accept for lack of descriptors or
// memory; the waiting connection would otherwise wake it again at once.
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
    receiver->m_worker = std::thread([r = receiver.get()] { r->call_loop(); });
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
  assert(std::this_thread::get_id() != m_worker.get_id());
  request_stop();
  if (m_worker.joinable()) m_worker.join();
  if (m_receiving.joinable()) m_receiving.join();
  give_up_socket();
}

void LaunchReceiver::request_stop() {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
  }
  m_changed.notify_all();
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
  for (;;) {
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_stopping || m_pending.size() < MAX_PENDING; });
      if (m_stopping) break;
    }
    auto ready = wait_for(m_socket.listener.get(), POLLIN, Deadline::max(), m_stop_read.get());
    if (ready == IoResult::Stopped) break;
    if (ready != IoResult::Done) continue;

    UniqueFd connection(
        ::accept4(m_socket.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection.valid()) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        auto pause = std::chrono::steady_clock::now() + ACCEPT_PAUSE;
        if (wait_for(m_stop_read.get(), POLLIN, pause) == IoResult::Done) break;
      }
      continue;
    }
    receive_one(connection.get());
  }
  give_up_socket();
}

void LaunchReceiver::receive_one(int connection) {
  auto peer = peer_uid(connection);
  if (!peer || *peer != ::geteuid()) return;

  auto deadline = std::chrono::steady_clock::now() + m_receive_timeout;
  int stop = m_stop_read.get();
  std::array<char, MESSAGE_HEADER_BYTES> header{};
  if (read_exact(connection, header, deadline, stop) != IoResult::Done) return;
  auto read_header = decode_header(std::string_view(header.data(), header.size()));
  if (!read_header) return;
  std::string body(read_header->body_length, '\0');
  if (read_exact(connection, body, deadline, stop) != IoResult::Done) return;
  auto launch = decode_body(body, read_header->version);
  if (!launch) return;
  // Queued only once the acknowledgement is out: a sender that does not get it tries
  // again, so queuing it before would hand the same launch over twice.
  if (write_all(connection, LAUNCH_ACK, deadline, stop) != IoResult::Done) return;
  {
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(*launch));
  }
  m_changed.notify_all();
}

void LaunchReceiver::call_loop() {
  for (;;) {
    Launch launch;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
      if (m_stopping) return;
      launch = std::move(m_pending.front());
      m_pending.pop_front();
    }
    m_changed.notify_all();
    try {
      m_on_launch(std::move(launch));
    } catch (const std::exception& error) {
      report(error.what());
      request_stop();
      return;
    } catch (...) {
      report("the second-launch callback failed with an unknown error");
      request_stop();
      return;
    }
  }
}

}  // namespace kelvorin::shell
