/*
 * Runs a libsoup HTTP server on one loopback address and answers each request from a fixed map of
 * paths to HTML bodies, adding the extra headers the multimap lists for that path. The constructor
 * registers one handler for all paths and listens on port 0, so that a free port is picked, then
 * reads that port back to build the origin string. The destructor disconnects the server and
 * releases it.
 */
#include "loopback_server.h"

#include <stdexcept>

namespace kelvorin::shell::test {

LoopbackServer::LoopbackServer(const std::string& address, Pages pages, Headers headers)
    : m_pages(std::move(pages)),
      m_headers(std::move(headers)),
      m_server(soup_server_new(nullptr, nullptr)) {
  // A null path makes the handler serve every path; this is the user data, which is why the class
  // forbids copies.
  soup_server_add_handler(m_server, nullptr, &LoopbackServer::on_request, this, nullptr);
  // Port 0 leaves the choice of port to the system.
  GSocketAddress* where = g_inet_socket_address_new_from_string(address.c_str(), 0);
  GError* error = nullptr;
  const bool listening = soup_server_listen(m_server, where, SoupServerListenOptions{}, &error);
  g_object_unref(where);
  // On failure error is set, so its message is copied before the error is freed and is then
  // thrown.
  if (!listening) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot listen on " + address + ": " + message);
  }
  GSList* uris = soup_server_get_uris(m_server);
  // Takes the port the system chose from the first listening URI.
  const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  const bool v6 = address.find(':') != std::string::npos;
  m_origin = "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

LoopbackServer::~LoopbackServer() {
  soup_server_disconnect(m_server);
  g_object_unref(m_server);
}

void LoopbackServer::on_request(SoupServer*, SoupServerMessage* message, const char* path,
                                GHashTable*, gpointer self) {
  // self is the pointer registered in the constructor.
  const auto& server = *static_cast<LoopbackServer*>(self);
  const auto found = server.m_pages.find(path);
  if (found == server.m_pages.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  soup_server_message_set_status(message, 200, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // equal_range yields every header listed for this path, so a path may carry several headers,
  // even with the same name.
  const auto [first, last] = server.m_headers.equal_range(path);
  for (auto header = first; header != last; ++header) {
    soup_message_headers_append(headers, header->second.first.c_str(),
                                header->second.second.c_str());
  }
  // SOUP_MEMORY_COPY makes libsoup copy the body, so the map's string need not outlive the
  // response.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   found->second.data(), found->second.size());
}

}  // namespace kelvorin::shell::test
