#include "lib/startup/startup_memory.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using shell::PageLoadKind;

struct Load {
  std::string_view label;
  std::string_view url;
  PageLoadKind kind;
  int released_after;  // how often the release has run once the UI queue is empty
};

// The release waits for the application's own page: not the splash page, another window,
// a load that only started, or a page of the shell's own scheme. Then it runs once, later
// on the UI thread, and never again.
TEST(StartupMemoryRelease, RunsOnceAfterTheApplicationsFirstFinishedLoad) {
  ShellFixture f;
  f.start();
  int released = 0;
  StartupMemoryRelease release([&released] { ++released; });
  const Load loads[] = {
      {"main", "kelvorin-shell://localhost/splash.html", PageLoadKind::Finished, 0},
      {"main", "http://127.0.0.1:9/", PageLoadKind::Started, 0},
      {"other", "http://127.0.0.1:9/", PageLoadKind::Finished, 0},
      {"main", "kelvorin-shell://localhost/offline.html", PageLoadKind::Finished, 0},
      {"main", "http://127.0.0.1:9/", PageLoadKind::Finished, 1},
      {"main", "https://127.0.0.1:9/next", PageLoadKind::Finished, 1},
  };
  for (const Load& load : loads) {
    release.on_page_load(shell::WebView(std::string(load.label), f.handle()),
                         shell::PageLoadEvent{*url::Url::parse(load.url), load.kind});
    f.app.run_until_idle();
    EXPECT_EQ(released, load.released_after) << load.label << " " << load.url;
  }
}

// The application's hook, as run() installs it, carries the release.
TEST(StartupMemoryRelease, IsPostedNotRunInsideTheReport) {
  int released = 0;
  ShellFixture f(FixtureOptions{.release_memory = [&released] { ++released; }});
  f.start();
  f.app.page_load("main", "http://127.0.0.1:9/", PageLoadKind::Finished);
  EXPECT_EQ(released, 0);
  f.app.run_until_idle();
  EXPECT_EQ(released, 1);
}

}  // namespace
}  // namespace kelvorin
