#pragma once

// A small HTTP server on a loopback address, for pages that the tests show as remote pages.
// It answers on the GLib main loop of the thread that made it, so the test must run that
// loop (as it does while it waits for a page).

#include <libsoup/soup.h>

#include <map>
#include <string>

namespace kelvorin::shell::test {

class LoopbackServer {
 public:
  // Path ("/page.html") -> HTML body; other paths answer 404.
  using Pages = std::map<std::string, std::string>;
  // Path -> header lines ({name, value}) that its answer carries besides the content type.
  using Headers = std::multimap<std::string, std::pair<std::string, std::string>>;

  // Listens on `address` ("127.0.0.1" or "::1") at a free port.
  LoopbackServer(const std::string& address, Pages pages, Headers headers = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:PORT" or "http://[::1]:PORT".
  const std::string& origin() const { return m_origin; }

 private:
  static void on_request(SoupServer* server, SoupServerMessage* message, const char* path,
                         GHashTable* query, gpointer self);

  Pages m_pages;
  Headers m_headers;
  SoupServer* m_server;
  std::string m_origin;
};

}  // namespace kelvorin::shell::test
