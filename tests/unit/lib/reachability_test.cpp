/*
 * Tests is_app_reachable against FakeNetwork, a scripted set of ReachabilityServices that records
 * every lookup, every connect attempt with its timeout, and every proxy lookup, so a test can read
 * back which host, port and route the probe took. Listener supplies real loopback sockets to check
 * system_connect against an accepting, a refusing and a silent server. The last test runs
 * probe_reachable through ShellFixture with the real probe while it switches the app's proxy
 * lookup.
 */
#include "lib/connectivity/reachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/connectivity/probe_worker.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using std::chrono::milliseconds;

std::string describe(const SocketAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.storage.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
  ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
}

// Port 0 here is a placeholder; resolve stamps the asked port onto the copy it returns.
SocketAddress loopback_v4(std::uint16_t port) { return *literal_socket_address("127.0.0.1", port); }

// A fake network: records every lookup and connection attempt; names resolve to the
// loopback addresses given, and only the listed addresses accept.
struct FakeNetwork {
  std::vector<std::string> lookups;
  std::vector<std::string> attempts;
  std::vector<milliseconds> timeouts;
  // nullopt plays a failed lookup, and an empty vector plays an answer with no addresses.
  std::optional<std::vector<SocketAddress>> answer = std::vector<SocketAddress>{loopback_v4(0)};
  std::vector<std::string> accepting;
  // Unset: no proxy lookup at all.
  std::optional<std::optional<std::vector<std::string>>> proxies;
  std::vector<std::string> proxy_lookups;

  // The lambdas capture this, so the FakeNetwork must outlive the returned services. With proxies
  // unset, .proxies stays an empty ProxyLookup; otherwise each call records the URL and returns
  // the inner optional, where nullopt plays unreadable settings.
  ReachabilityServices services() {
    ProxyLookup lookup;
    if (proxies) {
      lookup = [this](const std::string& url) {
        proxy_lookups.push_back(url);
        return *proxies;
      };
    }
    return ReachabilityServices{
        .resolve =
            [this](const std::string& host, std::uint16_t port) {
              lookups.push_back(host + ":" + std::to_string(port));
              if (!answer) return answer;
              // Works on a copy, so answer keeps its placeholder ports between calls.
              auto addresses = *answer;
              // Writes the port through sockaddr_in even for IPv6 entries; the [::1]:443
              // expectation below relies on the port lying at the same offset in both structures.
              for (auto& a : addresses)
                reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port = htons(port);
              return std::optional(addresses);
            },
        .connect =
            [this](const SocketAddress& address, milliseconds timeout) {
              attempts.push_back(describe(address));
              timeouts.push_back(timeout);
              // attempts.back() is the text just pushed, so a connect succeeds only when this
              // address is listed in accepting.
              return std::ranges::find(accepting, attempts.back()) != accepting.end();
            },
        .proxies = lookup,
    };
  }
};

TEST(Reachability, PortsAndLookups) {
  struct Case {
    std::string_view url;
    std::string_view lookup;  // empty: no lookup
    std::string_view attempt;
  } cases[] = {
      {"https://app.test", "app.test:443", "127.0.0.1:443"},
      {"http://app.test/path?q#f", "app.test:80", "127.0.0.1:80"},
      {"ws://app.test", "app.test:80", "127.0.0.1:80"},
      {"wss://app.test", "app.test:443", "127.0.0.1:443"},
      {"ftp://app.test", "app.test:21", "127.0.0.1:21"},
      {"HTTPS://APP.test:443/", "app.test:443", "127.0.0.1:443"},
      {"https://app.test:80", "app.test:80", "127.0.0.1:80"},
      {"http://u:p@app.test:8080", "app.test:8080", "127.0.0.1:8080"},
      {"foo://app.test", "app.test:443", "127.0.0.1:443"},
      {"file://app.test/x", "app.test:443", "127.0.0.1:443"},
      {"https://b\u00fccher.test", "xn--bcher-kva.test:443", "127.0.0.1:443"},
      // Literal addresses are connected to without a lookup.
      {"http://127.0.0.1:5000", "", "127.0.0.1:5000"},
      {"http://0x7f.1:5000", "", "127.0.0.1:5000"},
      {"https://[::1]", "", "[::1]:443"},
      {"http://[0:0::1]:8", "", "[::1]:8"},
  };
  for (const auto& c : cases) {
    FakeNetwork net;
    EXPECT_FALSE(is_app_reachable(c.url, net.services())) << c.url;
    // An empty lookup text expects a literal address to be connected to without resolving.
    EXPECT_EQ(net.lookups, c.lookup.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{std::string(c.lookup)})
        << c.url;
    EXPECT_EQ(net.attempts, std::vector<std::string>{std::string(c.attempt)}) << c.url;
  }
}

TEST(Reachability, TextsWithoutAHostAreNeverProbed) {
  for (std::string_view url : {"", "/relative", "app.test", "mailto:a@app.test",
                               "file:///etc/hosts", "kelvorin:auth", "http://"}) {
    FakeNetwork net;
    EXPECT_FALSE(is_app_reachable(url, net.services())) << url;
    EXPECT_TRUE(net.lookups.empty()) << url;
    EXPECT_TRUE(net.attempts.empty()) << url;
  }
}

TEST(Reachability, TriesAddressesInOrderUntilOneAccepts) {
  FakeNetwork net;
  net.answer = {loopback_v4(0), *literal_socket_address("[::1]", 0), loopback_v4(0)};
  reinterpret_cast<sockaddr_in*>(&net.answer->at(2).storage)->sin_addr.s_addr = htonl(0x7f000002);
  net.accepting = {"[::1]:443"};
  EXPECT_TRUE(is_app_reachable("https://app.test", net.services()));
  EXPECT_EQ(net.attempts, (std::vector<std::string>{"127.0.0.1:443", "[::1]:443"}));
  EXPECT_EQ(net.timeouts, (std::vector<milliseconds>{milliseconds(3000), milliseconds(3000)}));
}

TEST(Reachability, FailedOrEmptyLookupAnswersFalse) {
  FakeNetwork failed;
  failed.answer = std::nullopt;
  EXPECT_FALSE(is_app_reachable("https://app.test", failed.services()));
  EXPECT_TRUE(failed.attempts.empty());

  FakeNetwork empty;
  empty.answer = std::vector<SocketAddress>{};
  EXPECT_FALSE(is_app_reachable("https://app.test", empty.services()));
  EXPECT_TRUE(empty.attempts.empty());
}

TEST(Reachability, EveryCallProbesAfresh) {
  FakeNetwork net;
  net.accepting = {"127.0.0.1:443"};
  EXPECT_TRUE(is_app_reachable("https://app.test", net.services()));
  EXPECT_TRUE(is_app_reachable("https://app.test", net.services()));
  EXPECT_EQ(net.lookups.size(), 2u);
  EXPECT_EQ(net.attempts.size(), 2u);
}

// The probe goes the way the proxy settings send the web view: to the proxy when one is
// named, directly otherwise, and directly when the settings cannot be read.
TEST(Reachability, FollowsTheProxySettings) {
  using Ways = std::optional<std::vector<std::string>>;
  using Texts = std::vector<std::string>;
  // ways is what the proxy lookup returns, with nullopt for a failed lookup.
  struct Case {
    std::string_view name;
    Ways ways;
    Texts accepting;
    bool reachable;
    Texts lookups;
    Texts attempts;
  } cases[] = {
      {"direct", Texts{"direct://"}, {"127.0.0.1:443"}, true, {"app.test:443"}, {"127.0.0.1:443"}},
      {"a proxy that answers",
       Texts{"http://proxy.test:3128"},
       {"127.0.0.1:3128"},
       true,
       {"proxy.test:3128"},
       {"127.0.0.1:3128"}},
      // The server itself would answer, but the web view would not go there.
      {"a silent proxy",
       Texts{"http://proxy.test:3128"},
       {"127.0.0.1:443"},
       false,
       {"proxy.test:3128"},
       {"127.0.0.1:3128"}},
      {"a failing lookup",
       std::nullopt,
       {"127.0.0.1:443"},
       true,
       {"app.test:443"},
       {"127.0.0.1:443"}},
      {"no way at all", Texts{}, {"127.0.0.1:443"}, true, {"app.test:443"}, {"127.0.0.1:443"}},
      {"socks by address",
       Texts{"socks5://127.0.0.1:1080"},
       {"127.0.0.1:1080"},
       true,
       {},
       {"127.0.0.1:1080"}},
      {"https proxy on its default port",
       Texts{"https://[::1]"},
       {"[::1]:443"},
       true,
       {},
       {"[::1]:443"}},
      {"ways in order",
       Texts{"http://127.0.0.1:3128", "direct://"},
       {"127.0.0.1:443"},
       true,
       {"app.test:443"},
       {"127.0.0.1:3128", "127.0.0.1:443"}},
      // GIO connects a socks proxy without a port to port 0, and an unknown kind not at
      // all; the probe tries neither and goes direct when nothing else is left.
      {"unusable ways",
       Texts{"socks5://127.0.0.1", "gopher://127.0.0.1:70"},
       {"127.0.0.1:443"},
       true,
       {"app.test:443"},
       {"127.0.0.1:443"}},
  };
  for (const auto& c : cases) {
    FakeNetwork net;
    net.proxies = c.ways;
    net.accepting = c.accepting;
    EXPECT_EQ(is_app_reachable("https://app.test/auth/callback?code=1", net.services()),
              c.reachable)
        << c.name;
    // The proxy lookup is asked exactly once, with the whole URL, path and query included.
    EXPECT_EQ(net.proxy_lookups, Texts{"https://app.test/auth/callback?code=1"}) << c.name;
    // A proxy named by host is resolved in place of the app; the app host is looked up only when
    // the probe goes direct.
    EXPECT_EQ(net.lookups, c.lookups) << c.name;
    EXPECT_EQ(net.attempts, c.attempts) << c.name;
    EXPECT_TRUE(std::ranges::all_of(net.timeouts, [](auto t) { return t == milliseconds(3000); }))
        << c.name;
  }
}

// Real sockets, on 127.0.0.1 only.
class Listener {
 public:
  explicit Listener(int backlog) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_fd, backlog) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("listener");
    }
    m_port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(m_fd); }
  int fd() const { return m_fd; }
  std::uint16_t port() const { return m_port; }

 private:
  int m_fd;
  std::uint16_t m_port = 0;
};

// system_connect returns true against a listener, and the accepted peer reads end-of-stream at
// once: the probe connects and closes without sending anything.
TEST(ReachabilityOnLoopback, AcceptingServerSeesAConnectionWithNoData) {
  Listener server(8);
  EXPECT_TRUE(system_connect(loopback_v4(server.port()), milliseconds(3000)));
  const int peer = ::accept(server.fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  char byte = 0;
  EXPECT_EQ(::read(peer, &byte, 1), 0);  // closed at once, nothing sent
  ::close(peer);
}

TEST(ReachabilityOnLoopback, RefusedPortAnswersFalse) {
  std::uint16_t port = 0;
  { port = Listener(1).port(); }  // bound once, now closed: connections are refused
  EXPECT_FALSE(system_connect(loopback_v4(port), milliseconds(3000)));
}

TEST(ReachabilityOnLoopback, SilentServerEndsAtTheTimeOut) {
  // A listener whose accept queue is full drops further connection requests unanswered.
  Listener server(0);
  std::vector<int> fillers;
  // Non-blocking connects return at once whether or not the kernel queues them. Their results are
  // ignored because only the filled queue matters, and the fillers stay open until after the
  // probe.
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const SocketAddress address = loopback_v4(server.port());
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    fillers.push_back(fd);
  }
  // The 200 ms timeout keeps the test short, since only the timeout can end this attempt.
  EXPECT_FALSE(system_connect(loopback_v4(server.port()), milliseconds(200)));
  for (int fd : fillers) ::close(fd);
}

// Without a registered probe, the shell probes with the window shell's proxy lookup.
TEST(ReachabilityOnLoopback, TheShellsProbeAsksTheWindowShellForTheWay) {
  // A plain listener serves as the proxy, because the probe needs only a TCP connection to it.
  Listener proxy(8);
  std::uint16_t closed = 0;
  { closed = Listener(1).port(); }
  const std::string target = "http://127.0.0.1:" + std::to_string(closed) + "/";
  // fake_probe = false makes the fixture use the shell's own probe.
  testing_support::ShellFixture f(testing_support::FixtureOptions{.fake_probe = false});
  f.start();
  EXPECT_FALSE(probe_reachable(f.handle(), target));  // direct: refused

  std::vector<std::string> asked;
  // With this lookup the probe connects to the listening proxy and answers true, although the
  // target itself refuses.
  f.app.set_proxy_lookup([&](const std::string& url) {
    asked.push_back(url);
    return std::vector<std::string>{"http://127.0.0.1:" + std::to_string(proxy.port())};
  });
  EXPECT_TRUE(probe_reachable(f.handle(), target));
  EXPECT_EQ(asked, std::vector<std::string>{target});

  // A lookup that fails with a shell::Error sends the probe direct again, where the closed port
  // refuses.
  f.app.set_proxy_lookup(
      [](const std::string&) -> std::expected<std::vector<std::string>, shell::Error> {
        return std::unexpected(shell::Error("no settings"));
      });
  EXPECT_FALSE(probe_reachable(f.handle(), target));  // direct again
}

}  // namespace
}  // namespace kelvorin
