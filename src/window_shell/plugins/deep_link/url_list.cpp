#include "window_shell/plugins/deep_link/url_list.h"

#include <nlohmann/json.hpp>
#include <string>

namespace kelvorin::shell {
namespace {

// Takes the events of the reader one by one, so that the first element of the wrong kind
// stops the reading at once: nothing nested is ever built, however deep it goes.
class UrlArrayReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<url::Url> urls;
  std::string failure;

  bool start_array(std::size_t) override {
    if (m_in_array) return refuse("an element is not a string");
    m_in_array = true;
    return true;
  }
  bool end_array() override { return true; }
  bool string(string_t& text) override {
    if (!m_in_array) return refuse("the payload is not an array");
    auto url = url::Url::parse(text);
    if (!url) return refuse("an element is not an absolute URL");
    urls.push_back(std::move(*url));
    return true;
  }
  bool null() override { return refuse_value(); }
  bool boolean(bool) override { return refuse_value(); }
  bool number_integer(number_integer_t) override { return refuse_value(); }
  bool number_unsigned(number_unsigned_t) override { return refuse_value(); }
  bool number_float(number_float_t, const string_t&) override { return refuse_value(); }
  bool binary(binary_t&) override { return refuse_value(); }
  bool start_object(std::size_t) override { return refuse_value(); }
  bool key(string_t&) override { return refuse_value(); }
  bool end_object() override { return refuse_value(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    if (failure.empty()) failure = "the payload is not one JSON text";
    return false;
  }

 private:
  bool refuse(std::string why) {
    failure = std::move(why);
    return false;
  }
  bool refuse_value() {
    return refuse(m_in_array ? "an element is not a string" : "the payload is not an array");
  }

  bool m_in_array = false;
};

}  // namespace

std::expected<std::vector<url::Url>, Error> read_url_list(std::string_view payload) {
  // The JSON library skips a byte-order mark at the start and stops at a NUL byte as if
  // the text ended there; neither may stand in a JSON text, so both are refused here.
  if (payload.starts_with("\xEF\xBB\xBF") || payload.find('\0') != std::string_view::npos) {
    return std::unexpected(Error("the payload is not one JSON text"));
  }
  UrlArrayReader reader;
  const bool read =
      nlohmann::json::sax_parse(payload, &reader, nlohmann::json::input_format_t::json,
                                /*strict=*/true, /*ignore_comments=*/false);
  if (!read) return std::unexpected(Error(std::move(reader.failure)));
  return std::move(reader.urls);
}

}  // namespace kelvorin::shell
