#pragma once

// Can a TCP connection be opened the way the web view will go to a URL: to the host and
// port it names, or to the proxy that the system's proxy settings name for it? Transport
// level only: no TLS, nothing sent or read, nothing cached. Blocks the calling thread for
// the lookups and up to the time-out per silent address, so it never runs on the UI
// thread; calls on different threads may overlap freely.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

namespace url {
class Url;
}

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Looks a host name up for stream sockets of any family; nothing when the lookup fails.
// The port is put into every address found, which keep the resolver's order.
using NameResolver = std::function<std::optional<std::vector<SocketAddress>>(
    const std::string& host, std::uint16_t port)>;

// Opens a TCP connection within `timeout` and closes it at once; whether it opened.
using Connector =
    std::function<bool(const SocketAddress& address, std::chrono::milliseconds timeout)>;

// The ways a connection to `url` goes, in the order the web view tries them: "direct://"
// or a proxy URI such as "http://proxy.test:3128" or "socks5://127.0.0.1:1080"; nothing
// when the lookup fails.
using ProxyLookup = std::function<std::optional<std::vector<std::string>>(const std::string& url)>;

inline constexpr std::chrono::milliseconds PROBE_CONNECT_TIMEOUT{3000};

struct ReachabilityServices {
  NameResolver resolve;
  Connector connect;
  std::chrono::milliseconds timeout = PROBE_CONNECT_TIMEOUT;
  // Empty: always direct.
  ProxyLookup proxies = {};
};

// The system's resolver (getaddrinfo) and a non-blocking connect with a time-out; no
// proxy lookup.
ReachabilityServices system_reachability_services();

std::optional<std::vector<SocketAddress>> system_resolve(const std::string& host,
                                                         std::uint16_t port);
bool system_connect(const SocketAddress& address, std::chrono::milliseconds timeout);

// The URL's own port, else 80 for http and ws, 443 for https and wss, 21 for ftp, and
// 443 for every other scheme.
std::uint16_t probe_port(const url::Url& url);

// An IPv4 address in dotted decimal or an IPv6 address in square brackets, with `port`;
// nothing for any other host text.
std::optional<SocketAddress> literal_socket_address(std::string_view host, std::uint16_t port);

// True when a connection to one of the URL's resolved addresses opened, trying them in
// order; false for a text that is no absolute URL, a URL without a host, a failed lookup
// or no address accepting. When `services.proxies` names ways for the URL, they are tried
// in order instead: "direct://" as above, a proxy (http, https, socks, socks4, socks4a,
// socks5) by its own host and port with the same rules, anything else not at all. A
// failed proxy lookup, or no way that can be tried, probes directly.
bool is_app_reachable(std::string_view url_text, const ReachabilityServices& services);
bool is_app_reachable(std::string_view url_text);

}  // namespace kelvorin
