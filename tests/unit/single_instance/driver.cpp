// A stand-in for the program in multi-process tests. Each line it prints is one write(),
// so lines from its two threads never mix.
//
//   launch [--throw-on TEXT] [--receive-timeout-ms N] APP_ID [ARG...]
//       Acquires with the launch {argv[0], ARG...} and its working directory. Prints
//       "forwarded" and ends with 0, or prints "primary" and then one line a received
//       launch, "launch" followed by the working directory and each argument as hex words
//       ("x" + hex). Ends on SIGTERM, printing "stopped". The callback throws when an
//       argument equals TEXT. An error prints "error: ..." on standard error, status 2.
//   send-raw [--as-uid UID] SOCKET FILE
//       Sends the bytes of FILE to SOCKET and prints "ack" for an acknowledgement,
//       otherwise "closed" once the other side ends the connection.
//   listen-raw [--as-uid UID] SOCKET
//       Listens at SOCKET, prints "listening", then "received N" for each connection
//       after reading N bytes to its end.

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver_output.h"
#include "window_shell/plugins/single_instance/launch_message.h"
#include "window_shell/plugins/single_instance/single_instance.h"
#include "window_shell/plugins/single_instance/socket_io.h"
#include "window_shell/posix/unique_fd.h"

namespace shell = kelvorin::shell;
using kelvorin::shell::testing::hex_word;
using kelvorin::shell::testing::print_line;

namespace {

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "error: %s\n", text.c_str());
  std::exit(2);
}

// Drops root for the identity of another user, as a foreign peer would run.
void become_user(uid_t uid) {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
      ::setresuid(uid, uid, uid) != 0) {
    fail("cannot become uid " + std::to_string(uid));
  }
}

shell::UniqueFd unix_socket() {
  shell::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) fail("socket");
  return fd;
}

int launch(const std::vector<std::string>& args, const char* program) {
  std::optional<std::string> throw_on;
  shell::SingleInstanceOptions options;
  std::size_t i = 0;
  for (; i + 1 < args.size() && args[i].starts_with("--"); i += 2) {
    if (args[i] == "--throw-on") {
      throw_on = args[i + 1];
    } else if (args[i] == "--receive-timeout-ms") {
      options.receive_timeout = std::chrono::milliseconds(std::stoi(args[i + 1]));
    } else {
      fail("unknown option " + args[i]);
    }
  }
  if (i >= args.size()) fail("no application identifier");
  std::string app_id = args[i++];

  std::vector<std::string> launch_args{program};
  launch_args.insert(launch_args.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  auto launch = shell::current_launch(std::move(launch_args));

  // Blocked before any thread starts, so that only sigwait() below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto on_launch = [throw_on](shell::Launch received) {
    std::string line = "launch " + hex_word(received.cwd);
    for (const auto& arg : received.args) {
      if (throw_on && arg == *throw_on) throw std::runtime_error("launch handler failed: " + arg);
      line += ' ';
      line += hex_word(arg);
    }
    print_line(line);
  };
  auto acquired = shell::SingleInstance::acquire(app_id, launch, on_launch, options);
  if (!acquired) fail(acquired.error().message);
  if (std::holds_alternative<shell::Forwarded>(*acquired)) {
    print_line("forwarded");
    return 0;
  }
  print_line("primary");
  int received_signal = 0;
  sigwait(&stop_signals, &received_signal);
  std::get<std::unique_ptr<shell::SingleInstance>>(*acquired).reset();
  print_line("stopped");
  return 0;
}

int send_raw(const std::string& socket_path, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fd = unix_socket();
  auto address = shell::unix_address(socket_path);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    fail("connect");
  }
  // The other side may close while this still sends; what it answers is all that counts.
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t sent = ::send(fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) break;
    done += static_cast<std::size_t>(sent);
  }
  std::string answer;
  char buffer[64];
  for (;;) {
    ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer == shell::LAUNCH_ACK) break;
  }
  print_line(answer == shell::LAUNCH_ACK ? "ack" : "closed");
  return 0;
}

int listen_raw(const std::string& socket_path) {
  auto fd = unix_socket();
  auto address = shell::unix_address(socket_path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 16) != 0) {
    fail("bind or listen");
  }
  print_line("listening");
  for (;;) {
    shell::UniqueFd connection(::accept(fd.get(), nullptr, nullptr));
    if (!connection.valid()) continue;
    std::size_t total = 0;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(connection.get(), buffer, sizeof buffer, 0)) > 0;) {
      total += static_cast<std::size_t>(got);
    }
    print_line("received " + std::to_string(total));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) fail("no mode");
  std::string mode = args.front();
  args.erase(args.begin());
  if (mode == "launch") return launch(args, argv[0]);

  if (args.size() >= 2 && args[0] == "--as-uid") {
    become_user(static_cast<uid_t>(std::stoul(args[1])));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (mode == "send-raw" && args.size() == 2) return send_raw(args[0], args[1]);
  if (mode == "listen-raw" && args.size() == 1) return listen_raw(args[0]);
  fail("usage: see the comment at the top of driver.cpp");
}
