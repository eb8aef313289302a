// The Url API on tables of hand-picked cases: each component, default ports, hosts of every
// kind, paths with dot segments and drive letters, relative resolution, and input the
// parser must refuse or repair.

#include "url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conformance_data.h"

namespace kelvorin::url {
namespace {

using testing::printable;

struct Components {
  const char* input;
  const char* href;
  const char* scheme;
  const char* username;
  const char* password;
  std::optional<const char*> host;
  std::optional<std::uint16_t> port;
  const char* path;
  std::optional<const char*> query;
  std::optional<const char*> fragment;
};

constexpr auto NO = std::nullopt;

const Components COMPONENT_CASES[] = {
    // Default ports are dropped, other ports kept; leading zeros do not count.
    {"http://h:80/", "http://h/", "http", "", "", "h", NO, "/", NO, NO},
    {"https://h:443", "https://h/", "https", "", "", "h", NO, "/", NO, NO},
    {"ws://h:80/", "ws://h/", "ws", "", "", "h", NO, "/", NO, NO},
    {"wss://h:0443/", "wss://h/", "wss", "", "", "h", NO, "/", NO, NO},
    {"ftp://h:21/", "ftp://h/", "ftp", "", "", "h", NO, "/", NO, NO},
    {"https://h:80/", "https://h:80/", "https", "", "", "h", 80, "/", NO, NO},
    {"sc://h:80/", "sc://h:80/", "sc", "", "", "h", 80, "/", NO, NO},
    {"http://h:00008080/", "http://h:8080/", "http", "", "", "h", 8080, "/", NO, NO},
    {"http://h:65535", "http://h:65535/", "http", "", "", "h", 65535, "/", NO, NO},
    {"http://h:/", "http://h/", "http", "", "", "h", NO, "/", NO, NO},
    {"HtTpS://h:8080#f", "https://h:8080/#f", "https", "", "", "h", 8080, "/", NO, "f"},
    {"wss://H.example:443?a=b#c", "wss://h.example/?a=b#c", "wss", "", "", "h.example", NO, "/",
     "a=b", "c"},
    // Credentials: empty parts vanish, a second "@" belongs to the password.
    {"https://u:p@h/", "https://u:p@h/", "https", "u", "p", "h", NO, "/", NO, NO},
    {"https://u:@h/", "https://u@h/", "https", "u", "", "h", NO, "/", NO, NO},
    {"https://:p@h/", "https://:p@h/", "https", "", "p", "h", NO, "/", NO, NO},
    {"https://:@h/", "https://h/", "https", "", "", "h", NO, "/", NO, NO},
    {"https://a@b:c@h/", "https://a%40b:c@h/", "https", "a%40b", "c", "h", NO, "/", NO, NO},
    {"https://u:p:q@h/", "https://u:p%3Aq@h/", "https", "u", "p%3Aq", "h", NO, "/", NO, NO},
    // Hosts: domains lower-cased, IPv4 in every notation, IPv6 compressed.
    {"HTTPS://App.Kelvorin.EXAMPLE/", "https://app.kelvorin.example/", "https", "", "",
     "app.kelvorin.example", NO, "/", NO, NO},
    {"http://0x7f.1/", "http://127.0.0.1/", "http", "", "", "127.0.0.1", NO, "/", NO, NO},
    {"http://0177.0.0.01/", "http://127.0.0.1/", "http", "", "", "127.0.0.1", NO, "/", NO, NO},
    {"http://2130706433/", "http://127.0.0.1/", "http", "", "", "127.0.0.1", NO, "/", NO, NO},
    {"http://1.2.3.4./", "http://1.2.3.4/", "http", "", "", "1.2.3.4", NO, "/", NO, NO},
    {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/", "http", "", "", "[::1]", NO, "/", NO, NO},
    {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "http", "", "", "[1:0:0:2::3]", NO, "/",
     NO, NO},
    {"http://[::ffff:192.168.0.1]:8080/", "http://[::ffff:c0a8:1]:8080/", "http", "", "",
     "[::ffff:c0a8:1]", 8080, "/", NO, NO},
    {"http://b\xC3\xBC"
     "cher.example/",
     "http://xn--bcher-kva.example/", "http", "", "", "xn--bcher-kva.example", NO, "/", NO, NO},
    {"http://ex%41mple.com/", "http://example.com/", "http", "", "", "example.com", NO, "/", NO,
     NO},
    // Plain ASCII domains skip UTS #46; "xn--" labels are only lower-cased, as the standard's
    // ASCII path does, and a domain with any other byte still takes the full way.
    {"https://XN--A.Example/", "https://xn--a.example/", "https", "", "", "xn--a.example", NO, "/",
     NO, NO},
    {"https://xn--bcher-kva.EXAMPLE/", "https://xn--bcher-kva.example/", "https", "", "",
     "xn--bcher-kva.example", NO, "/", NO, NO},
    {"https://WWW.B\xC3\x9C"
     "CHER.example/",
     "https://www.xn--bcher-kva.example/", "https", "", "", "www.xn--bcher-kva.example", NO, "/",
     NO, NO},
    {"https://a_b~c.example/", "https://a_b~c.example/", "https", "", "", "a_b~c.example", NO, "/",
     NO, NO},
    // The last label decides IPv4: digits or "0x" make it a number, letters after it do not.
    {"https://1.2.3.4/", "https://1.2.3.4/", "https", "", "", "1.2.3.4", NO, "/", NO, NO},
    {"https://0X7F.0.0.1/", "https://127.0.0.1/", "https", "", "", "127.0.0.1", NO, "/", NO, NO},
    {"https://1.2.3.4a/", "https://1.2.3.4a/", "https", "", "", "1.2.3.4a", NO, "/", NO, NO},
    {"https://api.v2.example.de/", "https://api.v2.example.de/", "https", "", "",
     "api.v2.example.de", NO, "/", NO, NO},
    // Hosts with ":" or brackets are read a second time, as the standard's host state does.
    {"https://u:p@WWW.H.example:8443/x", "https://u:p@www.h.example:8443/x", "https", "u", "p",
     "www.h.example", 8443, "/x", NO, NO},
    {"https://[::1]/x", "https://[::1]/x", "https", "", "", "[::1]", NO, "/x", NO, NO},
    // Runs of plain segments are copied whole: dot segments, escapes and backslashes inside or
    // after the run still count, and "." or "%" inside a segment do not start a dot segment.
    {"https://h/a.b/c%2e/d./.e/%2ehidden/f", "https://h/a.b/c%2e/d./.e/%2ehidden/f", "https", "",
     "", "h", NO, "/a.b/c%2e/d./.e/%2ehidden/f", NO, NO},
    {"https://h/a/b/./c/%2E%2e/d?q", "https://h/a/b/d?q", "https", "", "", "h", NO, "/a/b/d", "q",
     NO},
    {"https://h/a/b/..#f", "https://h/a/#f", "https", "", "", "h", NO, "/a/", NO, "f"},
    {"https://h/a/b c/d\\e/../f", "https://h/a/b%20c/d/f", "https", "", "", "h", NO, "/a/b%20c/d/f",
     NO, NO},
    {"sc://h/a/b\\./../c", "sc://h/a/c", "sc", "", "", "h", NO, "/a/c", NO, NO},
    {"https://h/a//b/", "https://h/a//b/", "https", "", "", "h", NO, "/a//b/", NO, NO},
    {"https://h/.", "https://h/", "https", "", "", "h", NO, "/", NO, NO},
    // Opaque hosts of non-special schemes keep their case and escape only controls and more.
    {"kelvorin://Auth/callback?code=1", "kelvorin://Auth/callback?code=1", "kelvorin", "", "",
     "Auth", NO, "/callback", "code=1", NO},
    {"KELVORIN://auth", "kelvorin://auth", "kelvorin", "", "", "auth", NO, "", NO, NO},
    {"sc://h\xC3\xA9/", "sc://h%C3%A9/", "sc", "", "", "h%C3%A9", NO, "/", NO, NO},
    {"sc://", "sc://", "sc", "", "", "", NO, "", NO, NO},
    // Paths: dot segments in every spelling, and a "/." that guards "//" without a host.
    {"http://h/a/./b/../c", "http://h/a/c", "http", "", "", "h", NO, "/a/c", NO, NO},
    {"http://h/a/%2E/b/%2e%2E/c", "http://h/a/c", "http", "", "", "h", NO, "/a/c", NO, NO},
    {"http://h/a/b/..", "http://h/a/", "http", "", "", "h", NO, "/a/", NO, NO},
    {"http://h/../../..", "http://h/", "http", "", "", "h", NO, "/", NO, NO},
    {"http://h\\a\\b", "http://h/a/b", "http", "", "", "h", NO, "/a/b", NO, NO},
    {"sc://h/a\\b", "sc://h/a\\b", "sc", "", "", "h", NO, "/a\\b", NO, NO},
    {"sc:/..//p", "sc:/.//p", "sc", "", "", NO, NO, "//p", NO, NO},
    {"sc:/a/..//p?q#f", "sc:/.//p?q#f", "sc", "", "", NO, NO, "//p", "q", "f"},
    {"http://h/ ^`{}", "http://h/%20%5E%60%7B%7D", "http", "", "", "h", NO, "/%20%5E%60%7B%7D", NO,
     NO},
    // File URLs: drive letters survive "..", "|" becomes ":", "localhost" becomes "".
    {"file:///C|/a/../../..", "file:///C:/", "file", "", "", "", NO, "/C:/", NO, NO},
    {"file://localhost/x", "file:///x", "file", "", "", "", NO, "/x", NO, NO},
    {"file://LOCALHOST/x", "file:///x", "file", "", "", "", NO, "/x", NO, NO},
    {"file:c:\\x", "file:///c:/x", "file", "", "", "", NO, "/c:/x", NO, NO},
    {"file://C:/x", "file:///C:/x", "file", "", "", "", NO, "/C:/x", NO, NO},
    {"file://server/share", "file://server/share", "file", "", "", "server", NO, "/share", NO, NO},
    // Queries and fragments: present-but-empty differs from absent; "'" only in special ones.
    {"http://h/?", "http://h/?", "http", "", "", "h", NO, "/", "", NO},
    {"http://h/#", "http://h/#", "http", "", "", "h", NO, "/", NO, ""},
    {"http://h/?a'b#c d", "http://h/?a%27b#c%20d", "http", "", "", "h", NO, "/", "a%27b", "c%20d"},
    {"sc://h/?a'b", "sc://h/?a'b", "sc", "", "", "h", NO, "/", "a'b", NO},
    {"http://h/?#?#", "http://h/?#?#", "http", "", "", "h", NO, "/", "", "?#"},
    // Opaque paths: a space before "?" or "#" is escaped so that it survives a re-parse.
    {"mailto:someone@example.com", "mailto:someone@example.com", "mailto", "", "", NO, NO,
     "someone@example.com", NO, NO},
    {"sc:a b ?q", "sc:a b%20?q", "sc", "", "", NO, NO, "a b%20", "q", NO},
    {"tel:+1-555\x7F", "tel:+1-555%7F", "tel", "", "", NO, NO, "+1-555%7F", NO, NO},
    // Clean-up: ends trimmed, tabs and newlines dropped, bad UTF-8 read as U+FFFD.
    {"\x01 http://h/a\tb\nc\r \x1F", "http://h/abc", "http", "", "", "h", NO, "/abc", NO, NO},
    {"http://h/\xFF", "http://h/%EF%BF%BD", "http", "", "", "h", NO, "/%EF%BF%BD", NO, NO},
    {"http://h/\xE2\x82", "http://h/%EF%BF%BD", "http", "", "", "h", NO, "/%EF%BF%BD", NO, NO},
    {"http://h/\xE2\t\x82\xAC", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD", "http", "", "", "h", NO,
     "/%EF%BF%BD%EF%BF%BD%EF%BF%BD", NO, NO},
};

TEST(Url, ComponentsMatchTable) {
  for (const Components& c : COMPONENT_CASES) {
    SCOPED_TRACE("input " + printable(c.input));
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->to_string(), c.href);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->username(), c.username);
    EXPECT_EQ(url->password(), c.password);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
  }
}

TEST(Url, RefusesWhatIsNoUrl) {
  const char* const inputs[] = {
      "",
      " \t\n",
      "no-scheme",
      "/relative/without/base",
      "1http://h/",
      "http://",
      "http://@/",
      "http://u@/",
      "http://h:65536/",
      "http://h:8a/",
      "http://h:-1/",
      "http://[::1/",
      "http://[::1:2:3:4:5:6:7:8]/",
      "http://[1::2::3]/",
      "http://[::1.2.3]/",
      "http://[::01.2.3.4]/",
      "http://1.2.3.256/",
      "http://1.2.3.4.5/",
      "http://0x100000000/",
      "http://1.2.09/",
      "http://a b/",
      "http://a<b/",
      "http://a%25b/",
      "http://a%00b/",
      "http://\xEF\xBF\xBD/",
      "http://a\xE2\x80\x8D"
      "b/",
      "sc://a b/",
      "sc://a|b/",
      "sc://[x]/",
      "file://a:b/",
      "file://[1::2::3]/",
      "https://\xC2\xAD/",
      "sc://h\\a/",
      // Plain ASCII hosts still meet the forbidden code points and the IPv4 rule.
      "https://WWW.A^B.example/",
      "https://a.b\x7F/",
      "https://example.123/",
      "https://example.0x/",
      "https://a.b.09./",
      "https://xn--a.\xC3\x9F/",
      "https://a<\xC3\xA9/",
  };
  for (const char* input : inputs) {
    EXPECT_FALSE(Url::parse(input).has_value()) << "input " << printable(input);
  }
}

TEST(Url, ResolvesAgainstBase) {
  struct Case {
    const char* base;
    const char* input;
    const char* href;
  };
  const Case cases[] = {
      {"https://u:p@h:8080/a/b?q#f", "", "https://u:p@h:8080/a/b?q"},
      {"https://u:p@h:8080/a/b?q#f", "#g", "https://u:p@h:8080/a/b?q#g"},
      {"https://u:p@h:8080/a/b?q#f", "?r", "https://u:p@h:8080/a/b?r"},
      {"https://u:p@h:8080/a/b?q#f", "c", "https://u:p@h:8080/a/c"},
      {"https://u:p@h:8080/a/b?q#f", "../../../c", "https://u:p@h:8080/c"},
      {"https://u:p@h:8080/a/b?q#f", "/c", "https://u:p@h:8080/c"},
      {"https://u:p@h:8080/a/b?q#f", "\\c", "https://u:p@h:8080/c"},
      {"https://u:p@h:8080/a/b?q#f", "//other/c", "https://other/c"},
      {"https://u:p@h:8080/a/b?q#f", "https:c", "https://u:p@h:8080/a/c"},
      {"https://u:p@h:8080/a/b?q#f", "http:c", "http://c/"},
      {"https://u:p@h:8080/a/b?q#f", "HTTPS://Other.example/c?d#e", "https://other.example/c?d#e"},
      {"https://h/a/b", "sc:c", "sc:c"},
      {"sc://h/a/b", "c", "sc://h/a/c"},
      {"sc://h/a/b", "\\c", "sc://h/a/\\c"},
      {"sc:/a/b", "//c", "sc://c"},
      {"sc:opaque?q#f", "#g", "sc:opaque?q#g"},
      {"file:///C:/a/b", "/d", "file:///C:/d"},
      {"file:///C:/a/b", "/D:/x", "file:///D:/x"},
      {"file:///C:/a/b", "D:/x", "d:/x"},
      {"file:///C:/a/b", "..", "file:///C:/"},
      {"file://host/a/b", "c", "file://host/a/c"},
      {"file://host/a/b?q", "", "file://host/a/b?q"},
      {"file:///a", "\\\\server\\share", "file://server/share"},
  };
  for (const Case& c : cases) {
    const auto base = Url::parse(c.base);
    ASSERT_TRUE(base.has_value()) << c.base;
    const auto url = Url::parse(c.input, &*base);
    ASSERT_TRUE(url.has_value()) << "input " << printable(c.input) << " base " << c.base;
    EXPECT_EQ(url->href(), c.href) << "input " << printable(c.input) << " base " << c.base;
  }
  // Only a fragment can be resolved against a URL with an opaque path.
  const auto opaque = Url::parse("mailto:x@y");
  EXPECT_FALSE(Url::parse("z", &*opaque).has_value());
  EXPECT_FALSE(Url::parse("?q", &*opaque).has_value());
}

TEST(Url, OriginFollowsScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://App.Example:443/x", "https://app.example"},
      {"http://h:8080/x?y", "http://h:8080"},
      {"ws://[::1]:81/", "ws://[::1]:81"},
      {"ftp://u:p@h/", "ftp://h"},
      {"file:///etc/hosts", "null"},
      {"kelvorin://auth/callback", "null"},
      {"blob:https://h:444/uuid", "https://h:444"},
      {"blob:ws://h/uuid", "null"},
      {"blob:blob:https://h/", "null"},
      {"data:text/plain,x", "null"},
  };
  for (const auto& [input, origin] : cases) {
    EXPECT_EQ(Url::parse(input)->origin(), origin) << input;
  }
}

TEST(Url, KindFlagsAndEquality) {
  const auto special = Url::parse("HTTP://h");
  const auto same = Url::parse("http://h/");
  const auto opaque = Url::parse("mailto:x");
  const auto hierarchical = Url::parse("sc:/x");
  EXPECT_TRUE(special->is_special());
  EXPECT_FALSE(special->has_opaque_path());
  EXPECT_FALSE(opaque->is_special());
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_FALSE(hierarchical->has_opaque_path());
  EXPECT_EQ(*special, *same);
  EXPECT_FALSE(*special == *opaque);
}

TEST(Url, HostileInputStaysInBounds) {
  // Long runs that drive single states for a long time; each must end in a plain answer.
  const std::string many_dots = "http://h/" + std::string(100000, '.') + "/x";
  EXPECT_EQ(Url::parse(many_dots)->path(), "/" + std::string(100000, '.') + "/x");
  std::string climbing = "http://h";
  for (int i = 0; i < 20000; ++i) climbing += "/..";
  EXPECT_EQ(Url::parse(climbing)->href(), "http://h/");
  const std::string ats = "http://" + std::string(5000, '@') + "h/";
  std::string escaped_ats;
  for (int i = 0; i < 4999; ++i) escaped_ats += "%40";
  EXPECT_EQ(Url::parse(ats)->username(), escaped_ats);
  EXPECT_FALSE(Url::parse("http://[" + std::string(10000, ':') + "]/").has_value());
  EXPECT_FALSE(Url::parse("http://" + std::string(10000, '1') + "/").has_value());
  EXPECT_FALSE(Url::parse("http://h:" + std::string(10000, '9') + "/").has_value());
  EXPECT_EQ(Url::parse("http://h:" + std::string(10000, '0') + "/")->port(), 0);
  // Every single byte value after a scheme, at the end of input and before more input.
  for (int byte = 0; byte < 256; ++byte) {
    for (const char* prefix : {"http://", "http://h/", "sc:", "file:", "http://[", "http://h:"}) {
      const std::string input = prefix + std::string(1, static_cast<char>(byte));
      (void)Url::parse(input);
      (void)Url::parse(input + "x");
    }
  }
}

}  // namespace
}  // namespace kelvorin::url
