/*
 * Hashes a script with GLib's SHA-256 and wraps the base64 of the digest as a quoted
 * content-security-policy hash source.
 */
#include "csp_hash.h"

#include <glib.h>

#include <array>
#include <memory>

namespace kelvorin::definition::generator {

std::string csp_sha256_source(std::span<const std::uint8_t> script) {
  // Both GLib objects are held by unique_ptr with their GLib free functions, so they are released
  // on every return.
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
      g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  g_checksum_update(checksum.get(), script.data(), static_cast<gssize>(script.size()));
  // SHA-256 digests are 32 bytes; digest_length goes in as the buffer capacity.
  std::array<guint8, 32> digest{};
  gsize digest_length = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &digest_length);
  const std::unique_ptr<gchar, decltype(&g_free)> encoded(
      g_base64_encode(digest.data(), digest_length), g_free);
  return "'sha256-" + std::string(encoded.get()) + "'";
}

}  // namespace kelvorin::definition::generator
