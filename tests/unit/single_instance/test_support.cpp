/*
 * Helpers shared by the single-instance tests: a polling wait bounded by GENEROUS; a fixture
 * giving each test a fresh temporary root with a private "run" folder set as XDG_RUNTIME_DIR and a
 * "work" folder; raw socket clients and probes for whether the far end closed them; a
 * StuckInstance that holds the lock and listens without ever accepting; and Driver, which forks
 * the driver program with its output sent to files and parses those files. Driver caches the exit
 * status in m_status once waitpid reaps the child, so later waits, running() and the destructor
 * never wait on it again.
 */
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "driver_output.h"
#include "window_shell/plugins/single_instance/socket_io.h"

namespace kelvorin::shell::testing {

// The condition is tested before the deadline each round, so one already true returns at once, and
// false means it was still false after GENEROUS had passed.
bool wait_until(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + GENEROUS;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void RuntimeDirTest::SetUp() {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created folder's name
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "single_instance.XXXXXX");
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  m_root = pattern;
  m_runtime_dir = m_root + "/run";
  m_work_dir = m_root + "/work";
  ASSERT_EQ(::mkdir(m_runtime_dir.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(m_work_dir.c_str(), 0755), 0);
  ::setenv("XDG_RUNTIME_DIR", m_runtime_dir.c_str(), 1);
}

void RuntimeDirTest::TearDown() {
  ::unsetenv("XDG_RUNTIME_DIR");
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::error_code ignored;
  std::filesystem::remove_all(m_root, ignored);
}

// Takes the lock and binds the socket at the names a runtime directory yields for app_id, but
// nothing here accepts, so connections wait in the backlog of 16 and are never read.
StuckInstance::StuckInstance(const std::string& directory, const std::string& app_id) {
  const std::string base = directory + "/" + app_id;
  m_lock.reset(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  EXPECT_TRUE(m_lock.valid());
  // LOCK_NB makes the call fail at once instead of blocking when another holder already has the
  // lock.
  EXPECT_EQ(::flock(m_lock.get(), LOCK_EX | LOCK_NB), 0);
  m_listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto address = unix_address(base + ".sock");
  EXPECT_EQ(::bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
  EXPECT_EQ(::listen(m_listener.get(), 16), 0);
}

// The returned socket stays connected and silent after any bytes given; the caller owns it and
// decides when it closes.
UniqueFd idle_client(const std::string& path, std::string_view bytes) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  auto address = unix_address(path);
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that already closed into an error return rather than a SIGPIPE
    // that would end the test process.
    EXPECT_EQ(::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  return fd;
}

bool closed_by_peer(int fd) {
  return wait_until([fd] {
    char byte = 0;
    auto got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    // A close with bytes left unread on its side reaches the peer as a reset.
    return got == 0 || (got < 0 && errno == ECONNRESET);
  });
}

// A single check without waiting: only EAGAIN proves the connection is still open with nothing to
// read, while a close or any byte sent fails it.
bool open_and_silent(int fd) {
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::string Driver::program() { return SINGLE_INSTANCE_DRIVER; }

Driver::Driver(const std::vector<std::string>& args, const std::string& cwd,
               const std::string& dir) {
  // Numbers the output files so several drivers in one process never share them.
  static std::atomic<int> counter = 0;
  std::string base = dir + "/driver-" + std::to_string(counter++);
  m_out_path = base + ".out";
  m_err_path = base + ".err";

  // Everything the child needs is made before fork(): after it, the child only calls
  // functions that are safe there.
  std::string path = program();
  std::vector<std::string> storage{path};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // These descriptors are close-on-exec; dup2 gives the child copies without that flag, so its
  // stdout and stderr survive execv while the originals close.
  int out = ::open(m_out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  int err = ::open(m_err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);

  m_pid = ::fork();
  if (m_pid == 0) {
    // Exit 126 marks a failed setup and 127 a failed execv; _exit skips atexit handlers and stdio
    // flushing copied from the parent.
    if (::chdir(cwd.c_str()) != 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0) {
      ::_exit(126);
    }
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
}

Driver::~Driver() {
  // Only a child not yet reaped is killed, and the waitpid reaps it so it leaves no zombie behind.
  if (m_pid > 0 && !m_status) {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
}

std::string Driver::out() const { return read_file(m_out_path); }
std::string Driver::err() const { return read_file(m_err_path); }

std::vector<std::string> Driver::lines() const {
  // A last line without its line feed may be half written; it is read next time.
  std::vector<std::string> lines;
  std::string text = out();
  // Takes each line ending in a line feed; any text after the last one is left out.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool Driver::wait_for_line(std::string_view wanted) const {
  return wait_until([&] {
    for (const auto& line : lines()) {
      if (line == wanted) return true;
    }
    return false;
  });
}

// Each output line "launch <cwd> <args...>" has its words hex-decoded; lines with another first
// word or no cwd are skipped.
std::vector<Launch> Driver::launches() const {
  std::vector<Launch> launches;
  for (const auto& line : lines()) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "launch" || !(words >> word)) continue;
    Launch launch;
    launch.cwd = decode_hex_word(word);
    while (words >> word) launch.args.push_back(decode_hex_word(word));
    launches.push_back(std::move(launch));
  }
  return launches;
}

// Returns an empty optional if the child has not exited within GENEROUS.
std::optional<int> Driver::wait_exit() {
  if (m_status) return m_status;
  wait_until([&] {
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_status = status;
    return true;
  });
  return m_status;
}

bool Driver::exits_zero() {
  auto status = wait_exit();
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool Driver::running() {
  if (m_status) return false;
  int status = 0;
  // Reaps the child if it has exited, so the status is cached for wait_exit and the destructor.
  if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
  return !m_status;
}

void Driver::kill(int signal) const { ::kill(m_pid, signal); }

// Orders the driver's arguments as "launch", then options, then the app id, then the launch's own
// arguments.
std::vector<std::string> launch_args(const std::string& app_id,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& options) {
  std::vector<std::string> all{"launch"};
  all.insert(all.end(), options.begin(), options.end());
  all.push_back(app_id);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// A missing file leaves the stream failed, which yields an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kelvorin::shell::testing
