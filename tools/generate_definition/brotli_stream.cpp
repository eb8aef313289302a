/*
 * Compresses a file into a single brotli stream at maximum quality, then decodes that stream and
 * compares it byte for byte with the input. Either failure returns an error text, so a caller only
 * ever gets a stream already shown to reproduce the file.
 */
#include "brotli_stream.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>

namespace kelvorin::definition::generator {

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    std::span<const std::uint8_t> file, bool text) {
  // The buffer starts at the encoder's worst-case bound; stream_size goes in as that capacity and
  // comes back as the written length, and a zero bound is treated as failure.
  std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(file.size()));
  std::size_t stream_size = stream.size();
  if (stream.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, file.size(),
                             file.data(), &stream_size, stream.data())) {
    return std::unexpected("brotli could not compress the file");
  }
  stream.resize(stream_size);

  // The decode buffer is exactly the original size, and both the reported size and the bytes must
  // match before the stream is accepted.
  std::vector<std::uint8_t> decoded(file.size());
  std::size_t decoded_size = decoded.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &decoded_size, decoded.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded_size != file.size() || !std::ranges::equal(decoded, file)) {
    return std::unexpected("brotli stream does not decode to the file");
  }
  return stream;
}

}  // namespace kelvorin::definition::generator
