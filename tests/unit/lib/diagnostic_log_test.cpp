#include "lib/startup/diagnostic_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "test_dirs.h"
#include "window_shell/testing/test_app.h"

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

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Sets the process umask for one test, so that a mode can only come from the code.
class Umask {
 public:
  explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
  ~Umask() { ::umask(m_saved); }

 private:
  mode_t m_saved;
};

// Points TMPDIR somewhere for one test.
class TmpdirSetTo {
 public:
  explicit TmpdirSetTo(const std::filesystem::path& path) {
    if (const char* saved = std::getenv("TMPDIR")) m_saved = saved;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~TmpdirSetTo() {
    if (m_saved) {
      ::setenv("TMPDIR", m_saved->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> m_saved;
};

TEST(DiagnosticLog, MakesMissingFoldersAndTheFilePrivateAndAppends) {
  TemporaryDirectory tmp;
  const Umask open_to_all(0);
  shell::testing::TestApp app;
  const auto dir = tmp.path() / "state" / "nested" / "id";
  app.set_log_dir(dir);
  deep_link_log(app.handle(), "first");
  deep_link_log(app.handle(), "second");
  const auto lines = read_lines(dir / "deep-link.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("] first")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("] second")) << lines[1];
  EXPECT_EQ(mode_of(dir / "deep-link.log"), 0600u);
  for (const auto& folder : {tmp.path() / "state", tmp.path() / "state" / "nested", dir}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
}

// An earlier version made the folder 0755 and the file 0644. Only what is the log's own is
// closed; the folders around it are the user's.
TEST(DiagnosticLog, ClosesAFolderAndFileAnEarlierVersionLeftOpen) {
  TemporaryDirectory tmp;
  const auto state = tmp.path() / "state";
  const auto dir = state / "id";
  const auto sibling = state / "other";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(sibling);
  for (const auto& folder : {state, dir, sibling}) ::chmod(folder.c_str(), 0755);
  { std::ofstream(dir / "deep-link.log") << "[1] old\n"; }
  ::chmod((dir / "deep-link.log").c_str(), 0644);

  shell::testing::TestApp app;
  app.set_log_dir(dir);
  deep_link_log(app.handle(), "new");
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "deep-link.log"), 0600u);
  EXPECT_EQ(mode_of(state), 0755u);
  EXPECT_EQ(mode_of(sibling), 0755u);
  EXPECT_EQ(read_lines(dir / "deep-link.log").size(), 2u);
}

TEST(DiagnosticLog, FailuresAreSilentAndLinksAreNotFollowed) {
  TemporaryDirectory tmp;
  const auto blocker = tmp.path() / "file";
  { std::ofstream(blocker) << "x"; }
  shell::testing::TestApp app;
  for (const auto& dir : {blocker, blocker / "below"}) {
    app.set_log_dir(dir);
    deep_link_log(app.handle(), "lost");
  }
  EXPECT_EQ(read_file(blocker), "x");
  // The log file's name taken by a folder: nothing is written, nothing thrown.
  std::filesystem::create_directories(tmp.path() / "d" / "deep-link.log");
  append_log_line(tmp.path() / "d", "lost", at(milliseconds(1)));
  // A link in the log file's place leads nowhere.
  const auto target = tmp.path() / "target";
  { std::ofstream(target) << "x"; }
  std::filesystem::create_directories(tmp.path() / "l");
  std::filesystem::create_symlink(target, tmp.path() / "l" / "deep-link.log");
  append_log_line(tmp.path() / "l", "lost", at(milliseconds(1)));
  EXPECT_EQ(read_file(target), "x");
}

TEST(DiagnosticLog, WithoutAHomeWritesToAPrivateFolderInTheTemporaryFolder) {
  TemporaryDirectory tmp;
  const TmpdirSetTo tmpdir(tmp.path());
  const Umask open_to_all(0);
  shell::testing::TestApp app;
  app.set_log_dir(std::unexpected(shell::Error("no home directory is known")));
  deep_link_log(app.handle(), "no home");
  const auto dir = tmp.path() / ("dev.kelvorin.test-" + std::to_string(::geteuid()));
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "deep-link.log"), 0600u);
  const auto lines = read_lines(dir / "deep-link.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("] no home")) << lines[0];
}

// In a shared temporary folder anyone can make the folder first: then nothing is written,
// neither there nor where a link would lead.
TEST(DiagnosticLog, RefusesATemporaryFolderThatIsNotPrivate) {
  struct Case {
    const char* name;
    void (*prepare)(const std::filesystem::path& place, const std::filesystem::path& elsewhere);
  };
  const Case cases[] = {
      {"readable_by_others",
       [](const auto& place, const auto&) {
         std::filesystem::create_directory(place);
         ::chmod(place.c_str(), 0755);
       }},
      {"writable_by_group",
       [](const auto& place, const auto&) {
         std::filesystem::create_directory(place);
         ::chmod(place.c_str(), 0770);
       }},
      {"link_to_a_private_folder",
       [](const auto& place, const auto& elsewhere) {
         std::filesystem::create_symlink(elsewhere, place);
       }},
      {"plain_file", [](const auto& place, const auto&) { std::ofstream(place) << ""; }},
      {"owned_by_another_user",
       [](const auto& place, const auto&) {
         std::filesystem::create_directory(place);
         ::chmod(place.c_str(), 0700);
         if (::chown(place.c_str(), 65534, 65534) != 0) std::filesystem::remove(place);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory tmp;
    const TmpdirSetTo tmpdir(tmp.path());
    const auto place = tmp.path() / ("dev.kelvorin.test-" + std::to_string(::geteuid()));
    const auto elsewhere = tmp.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    c.prepare(place, elsewhere);
    // Without root a folder cannot be given away; the case has nothing to show then.
    if (!std::filesystem::exists(std::filesystem::symlink_status(place))) continue;
    shell::testing::TestApp app;
    app.set_log_dir(std::unexpected(shell::Error("no home directory is known")));
    deep_link_log(app.handle(), "lost");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "deep-link.log"));
    if (std::filesystem::is_directory(std::filesystem::symlink_status(place))) {
      EXPECT_FALSE(std::filesystem::exists(place / "deep-link.log"));
    }
  }
}

// A full file is moved aside whole before the next line, replacing the one before; a line
// is never split between files.
TEST(DiagnosticLog, AFullLogIsMovedAsideAndANewOneBegins) {
  TemporaryDirectory tmp;
  const auto log = tmp.path() / "deep-link.log";
  const auto previous = tmp.path() / "deep-link.log.1";
  constexpr std::uintmax_t LIMIT = 40;
  const std::string long_message(30, 'x');  // "[n] " + 30 + "\n": 35 bytes
  append_log_line(tmp.path(), long_message, at(milliseconds(1)), LIMIT);
  append_log_line(tmp.path(), long_message, at(milliseconds(2)), LIMIT);  // 70: past the limit
  EXPECT_FALSE(std::filesystem::exists(previous));
  append_log_line(tmp.path(), "third", at(milliseconds(3)), LIMIT);
  EXPECT_EQ(read_file(previous), "[1] " + long_message + "\n[2] " + long_message + "\n");
  EXPECT_EQ(read_file(log), "[3] third\n");
  append_log_line(tmp.path(), long_message, at(milliseconds(4)), LIMIT);
  append_log_line(tmp.path(), "fifth", at(milliseconds(5)), LIMIT);
  EXPECT_EQ(read_file(previous), "[3] third\n[4] " + long_message + "\n");
  EXPECT_EQ(read_file(log), "[5] fifth\n");
  EXPECT_EQ(mode_of(log), 0600u);
  EXPECT_EQ(mode_of(previous), 0600u);
  // A line longer than the limit goes whole into one file.
  const std::string huge(3 * LIMIT, 'h');
  append_log_line(tmp.path(), huge, at(milliseconds(6)), LIMIT);
  EXPECT_EQ(read_file(log), "[5] fifth\n[6] " + huge + "\n");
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

// Many writers find the file full at the same moment. Exactly one of them may move it
// aside: a second rename would move the new file over the full one and lose its lines. The
// writers write less than two files' worth, so every line must survive in one of the two.
TEST(DiagnosticLog, WritersThatFindTheLogFullTogetherLoseNoLine) {
  constexpr int THREADS = 8;
  constexpr int LINES = 150;
  // The writers' lines (about 13 KB) fill less than a second file.
  constexpr std::uintmax_t LIMIT = 64 * 1024;
  for (int round = 0; round < 20; ++round) {
    TemporaryDirectory tmp;
    // The writers start with the file just short of full.
    const std::string filler(LIMIT - 20, 'f');
    append_log_line(tmp.path(), filler, at(milliseconds(0)), LIMIT);
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t) {
      writers.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < THREADS) std::this_thread::yield();
        for (int i = 0; i < LINES; ++i) {
          append_log_line(tmp.path(), "w" + std::to_string(t) + " " + std::to_string(i),
                          at(milliseconds(1)), LIMIT);
        }
      });
    }
    for (auto& w : writers) w.join();
    auto lines = read_lines(tmp.path() / "deep-link.log.1");
    const auto newer = read_lines(tmp.path() / "deep-link.log");
    lines.insert(lines.end(), newer.begin(), newer.end());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * LINES + 1)) << "round " << round;
    std::set<std::string> seen;
    for (const auto& line : lines) {
      ASSERT_TRUE(line.starts_with("[0] f") || line.starts_with("[1] w")) << line;
      seen.insert(line);
    }
    EXPECT_EQ(seen.size(), lines.size());
  }
}

}  // namespace
}  // namespace kelvorin
