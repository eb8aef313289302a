/*
 * Checks that a download refused in window "main" produces exactly one log line and no window
 * operation or opened URL. The line quotes and escapes the suggested name and cuts a URL's query
 * and fragment to "?[redacted]". It keeps only the scheme of a data: URL, keeps a blob: URL whole,
 * and ends with a fixed note that nothing was saved.
 */
#include "lib/main_window/refused_downloads.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;

TEST(RefusedDownloads, EachBecomesOneRedactedLineOfWindowMainThatLeavesTheWindowAlone) {
  struct Case {
    const char* name;
    shell::RefusedDownload download;
    std::string line;
  };
  const std::string NOT_SAVED = " not saved; the program saves no downloads";
  // Traced cases: a fragment alone still becomes "?[redacted]", and a missing name drops the
  // quoted name together with "from". Quotes and control characters in a name are escaped, so one
  // entry cannot look like two. An ill-formed byte becomes the replacement character, and an
  // invisible character becomes an escaped code point.
  const std::vector<Case> cases = {
      {"an attachment's query and fragment are cut",
       {"http://127.0.0.1:9/export?token=secret#part", "report.txt"},
       "refused_download: \"report.txt\" from http://127.0.0.1:9/export?[redacted]" + NOT_SAVED},
      {"a fragment alone is cut",
       {"http://127.0.0.1:9/a#secret", "a.txt"},
       "refused_download: \"a.txt\" from http://127.0.0.1:9/a?[redacted]" + NOT_SAVED},
      {"a Blob's address stays whole",
       {"blob:http://127.0.0.1:9/0b5c7a2e-93f1-4b7e-9d43-2a1c6b0e8f11", "notes.txt"},
       "refused_download: \"notes.txt\" from "
       "blob:http://127.0.0.1:9/0b5c7a2e-93f1-4b7e-9d43-2a1c6b0e8f11" +
           NOT_SAVED},
      {"a data: address keeps only its scheme",
       {"data:text/plain,my%20secret%20text", "notes.txt"},
       "refused_download: \"notes.txt\" from data:[redacted]" + NOT_SAVED},
      {"a data: address with a query-like body",
       {"data:text/plain,a?b#c", "n.txt"},
       "refused_download: \"n.txt\" from data:[redacted]" + NOT_SAVED},
      {"no suggested name",
       {"http://127.0.0.1:9/file.bin?x=1", ""},
       "refused_download: http://127.0.0.1:9/file.bin?[redacted]" + NOT_SAVED},
      {"a name cannot break the line or fake one",
       {"http://127.0.0.1:9/x", "a\n[1] refused_download: \"b\"\r\t.txt"},
       "refused_download: \"a\\n[1] refused_download: \\\"b\\\"\\r\\t.txt\" from "
       "http://127.0.0.1:9/x" +
           NOT_SAVED},
      {"a name of ill-formed bytes and invisible characters",
       {"http://127.0.0.1:9/x", std::string("r\xff\xe2\x80\x8btxt")},
       "refused_download: \"r\xEF\xBF\xBD\\u{200b}txt\" from http://127.0.0.1:9/x" + NOT_SAVED},
  };
  // Each case gets a fresh fixture, so logs and operations never carry over between cases.
  for (const Case& c : cases) {
    ShellFixture f;
    f.start();
    // Clears what start() did, so only operations caused by the refusal would show.
    f.app.clear_operations();
    f.app.download_refused("main", c.download);
    EXPECT_EQ(f.log(), std::vector<std::string>{c.line}) << c.name;
    EXPECT_TRUE(f.operations().empty()) << c.name;
    EXPECT_TRUE(f.opened_urls().empty()) << c.name;
  }
}

}  // namespace
}  // namespace kelvorin
