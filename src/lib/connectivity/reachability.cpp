#include "lib/connectivity/reachability.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "url/url.h"
#include "window_shell/posix/connect_before.h"
#include "window_shell/posix/unique_fd.h"

namespace kelvorin {
namespace {

// One host and port to probe: the target's own, or a proxy's.
struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};

// The proxy a proxy URI names. A socks URI without a port names none: GIO connects to
// port 0 then, and fails. An http or https proxy takes its scheme's port, as the parser
// drops that port when it is written out and the two cannot be told apart.
std::optional<Endpoint> proxy_endpoint(std::string_view uri) {
  // The scheme must match one of these exactly; any other, such as "socks5h", yields no endpoint
  // and the route is skipped.
  static constexpr std::string_view SCHEMES[] = {"http",   "https",   "socks",
                                                 "socks4", "socks4a", "socks5"};
  const auto url = url::Url::parse(uri);
  if (!url || std::ranges::find(SCHEMES, url->scheme()) == std::end(SCHEMES)) {
    return std::nullopt;
  }
  const auto host = url->host();
  if (!host || host->empty()) return std::nullopt;
  if (const auto port = url->port()) return Endpoint{std::string(*host), *port};
  // The parser drops a port equal to the scheme's default; it was written, so it holds.
  if (url->scheme() == "http") return Endpoint{std::string(*host), 80};
  if (url->scheme() == "https") return Endpoint{std::string(*host), 443};
  return std::nullopt;
}

bool is_endpoint_reachable(const Endpoint& endpoint, const ReachabilityServices& services) {
  std::vector<SocketAddress> addresses;
  if (auto literal = literal_socket_address(endpoint.host, endpoint.port)) {
    addresses.push_back(*literal);
  } else if (auto resolved = services.resolve(endpoint.host, endpoint.port)) {
    addresses = std::move(*resolved);
  } else {
    return false;
  }
  // Addresses are tried one after another, so three silent addresses cost up to 9 s at the default
  // 3000 ms timeout.
  for (const SocketAddress& address : addresses) {
    if (services.connect(address, services.timeout)) return true;
  }
  return false;
}

}  // namespace

std::uint16_t probe_port(const url::Url& url) {
  if (const auto port = url.port()) return *port;
  const std::string_view scheme = url.scheme();
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "ftp") return 21;
  return 443;
}

std::optional<SocketAddress> literal_socket_address(std::string_view host, std::uint16_t port) {
  SocketAddress address;
  // IPv6 needs its brackets: a bare "::1" falls through to the IPv4 parse and gives nothing, and
  // "[]" is too short for this branch.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (::inet_pton(AF_INET6, inner.c_str(), &v6->sin6_addr) != 1) return std::nullopt;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address.length = sizeof(sockaddr_in6);
    return address;
  }
  const std::string text(host);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) != 1) return std::nullopt;
  v4->sin_family = AF_INET;
  v4->sin_port = htons(port);
  address.length = sizeof(sockaddr_in);
  return address;
}

std::optional<std::vector<SocketAddress>> system_resolve(const std::string& host,
                                                         std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // The port goes in as the service string, so getaddrinfo fills it into every returned address.
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return std::nullopt;
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    // An address too large for sockaddr_storage is skipped rather than cut short. If every entry
    // is skipped, the empty list makes is_endpoint_reachable answer false.
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

bool system_connect(const SocketAddress& address, std::chrono::milliseconds timeout) {
  // The deadline is fixed before the socket is made and passed to connect_before as an absolute
  // time.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  shell::UniqueFd fd(
      ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  // A failed socket() call counts as unreachable without any connect attempt.
  return fd.valid() &&
         shell::connect_before(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                               address.length, deadline);
}

ReachabilityServices system_reachability_services() {
  return ReachabilityServices{
      .resolve = system_resolve, .connect = system_connect, .timeout = PROBE_CONNECT_TIMEOUT};
}

bool is_app_reachable(std::string_view url_text, const ReachabilityServices& services) {
  const auto url = url::Url::parse(url_text);
  if (!url) return false;
  const auto host = url->host();
  if (!host || host->empty()) return false;
  const Endpoint direct{std::string(*host), probe_port(*url)};

  // The ways the web view would try, in its order.
  std::vector<Endpoint> ways;
  // No lookup, a failed lookup or an empty route list leaves ways empty here.
  const auto routes = services.proxies ? services.proxies(std::string(url_text)) : std::nullopt;
  for (const std::string& route : routes.value_or(std::vector<std::string>{})) {
    if (route == "direct://") {
      ways.push_back(direct);
    } else if (auto proxy = proxy_endpoint(route)) {
      ways.push_back(std::move(*proxy));
    }
  }
  if (ways.empty()) ways.push_back(direct);

  // any_of stops at the first endpoint that connects, so later ways are never probed.
  return std::ranges::any_of(
      ways, [&](const Endpoint& way) { return is_endpoint_reachable(way, services); });
}

bool is_app_reachable(std::string_view url_text) {
  return is_app_reachable(url_text, system_reachability_services());
}

}  // namespace kelvorin
