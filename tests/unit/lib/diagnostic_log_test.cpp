#include "lib/diagnostic_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#include "test_dirs.h"

namespace kelvorin {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;
using testing_support::read_file;
using testing_support::read_lines;
using testing_support::TemporaryDirectory;

system_clock::time_point at(milliseconds since_epoch) {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(since_epoch));
}

TEST(DiagnosticLog, LineFormat) {
  EXPECT_EQ(format_log_line(at(milliseconds(1700000000123)), "msg: x"), "[1700000000123] msg: x\n");
  EXPECT_EQ(format_log_line(at(milliseconds(0)), ""), "[0] \n");
  EXPECT_EQ(format_log_line(at(milliseconds(-5000)), "before"), "[0] before\n");
  // Sub-millisecond parts are dropped, not rounded.
  EXPECT_EQ(format_log_line(system_clock::time_point(std::chrono::microseconds(1999)), "m"),
            "[1] m\n");
  EXPECT_EQ(format_log_line(at(milliseconds(7)), "a\nb"), "[7] a\nb\n");
}

TEST(DiagnosticLog, RedactsQueryAndFragment) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"https://app.test/auth/callback?code=secret", "https://app.test/auth/callback?[redacted]"},
      {"https://app.test/p#access_token=x", "https://app.test/p?[redacted]"},
      {"https://app.test/p#a?b", "https://app.test/p?[redacted]"},
      {"kelvorin://auth?", "kelvorin://auth?[redacted]"},
      {"https://app.test/", "https://app.test/"},
      {"", ""},
      {"?", "?[redacted]"},
      {"/usr/bin/kelvorin-desktop", "/usr/bin/kelvorin-desktop"},
  };
  for (const auto& c : cases) EXPECT_EQ(redacted(c.text), c.shown) << c.text;
}

TEST(DiagnosticLog, CreatesMissingParentsAndAppends) {
  TemporaryDirectory tmp;
  const auto dir = tmp.path() / "state" / "nested" / "id";
  append_log_line(dir, "first", at(milliseconds(1)));
  append_log_line(dir, "second", at(milliseconds(2)));
  EXPECT_EQ(read_file(dir / "deep-link.log"), "[1] first\n[2] second\n");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "deep-link.log").c_str(), &info), 0);
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~umask_now);
}

TEST(DiagnosticLog, FailuresAreSilent) {
  TemporaryDirectory tmp;
  const auto blocker = tmp.path() / "file";
  { std::ofstream(blocker) << "x"; }
  append_log_line(blocker, "lost", at(milliseconds(1)));
  append_log_line(blocker / "below", "lost", at(milliseconds(1)));
  EXPECT_EQ(read_file(blocker), "x");
  // The log file's name taken by a directory: nothing is written, nothing thrown.
  std::filesystem::create_directories(tmp.path() / "d" / "deep-link.log");
  append_log_line(tmp.path() / "d", "lost", at(milliseconds(1)));
}

TEST(DiagnosticLog, TemporaryDirectoryFollowsTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  const std::string restore = saved ? saved : "";
  setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(temporary_log_directory(), "/some/where");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(temporary_log_directory(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(temporary_log_directory(), "/tmp");
  if (saved) setenv("TMPDIR", restore.c_str(), 1);
}

TEST(DiagnosticLog, ConcurrentWritersNeverMixInsideALine) {
  TemporaryDirectory tmp;
  constexpr int THREADS = 8;
  constexpr int LINES = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    writers.emplace_back([&, t] {
      // Long lines make a split write likely if the line went out in pieces.
      const std::string message = "writer " + std::to_string(t) + " " + std::string(3000, 'a' + t);
      for (int i = 0; i < LINES; ++i) append_log_line(tmp.path(), message, at(milliseconds(i)));
    });
  }
  for (auto& w : writers) w.join();
  const auto lines = read_lines(tmp.path() / "deep-link.log");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * LINES));
  for (const auto& line : lines) {
    const auto body = line.substr(line.find("] ") + 2);
    const int t = body[7] - '0';
    EXPECT_EQ(body, "writer " + std::to_string(t) + " " + std::string(3000, 'a' + t));
  }
}

}  // namespace
}  // namespace kelvorin
