#pragma once

// Helpers for the single-instance tests: a private runtime folder per test and driver
// processes whose output is read from files.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_shell/plugins/single_instance/launch.h"
#include "window_shell/posix/unique_fd.h"

namespace kelvorin::shell::testing {

// Far longer than anything here takes, so that only a real hang fails a wait.
inline constexpr auto GENEROUS = std::chrono::seconds(60);

// Polls `condition` until it holds or `GENEROUS` has passed; returns whether it held.
bool wait_until(const std::function<bool()>& condition);

// Gives every test its own $XDG_RUNTIME_DIR ("<root>/run", mode 0700) and a scratch
// folder ("<root>/work"), both removed afterwards.
class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string m_root;
  std::string m_runtime_dir;
  std::string m_work_dir;
};

// An instance of `app_id` that is alive but answers nobody: it holds the lock in
// `directory` and listens there, but never accepts, as a hung process would.
class StuckInstance {
 public:
  StuckInstance(const std::string& directory, const std::string& app_id);

 private:
  UniqueFd m_lock;
  UniqueFd m_listener;
};

// An idle client of the socket at `path`: connected, it sends `bytes` and then nothing.
UniqueFd idle_client(const std::string& path, std::string_view bytes = {});

// Whether the other side has closed the connection `fd` (waits for it generously), or
// keeps it open with nothing to read (looked at once).
bool closed_by_peer(int fd);
bool open_and_silent(int fd);

// One run of the driver program (see driver.cpp), killed at the end if still running.
class Driver {
 public:
  // Starts the driver with `args` in the folder `cwd`; its output goes to files in `dir`.
  Driver(const std::vector<std::string>& args, const std::string& cwd, const std::string& dir);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  static std::string program();

  std::string out() const;
  std::string err() const;
  std::vector<std::string> lines() const;
  // Whether a line equal to `line` was printed within the generous deadline.
  bool wait_for_line(std::string_view line) const;
  // The launches printed as "launch ..." lines.
  std::vector<Launch> launches() const;
  // Waits for the process to end; its waitpid() status, or nothing if it did not end.
  std::optional<int> wait_exit();
  // Whether the process ended with status 0 within the generous deadline.
  bool exits_zero();
  bool running();
  void kill(int signal) const;
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
  std::string m_out_path;
  std::string m_err_path;
};

// The driver line for a primary launch of `app_id` with `args`.
std::vector<std::string> launch_args(const std::string& app_id,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& options = {});

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

}  // namespace kelvorin::shell::testing
