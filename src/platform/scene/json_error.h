// The parser's own message for text that is not JSON, found without exceptions: the loaders
// parse with the no-throw form, and only when that fails ask here what was wrong and where.
//
//   Json j = Json::parse(text, nullptr, false);
//   if (j.is_discarded()) report(JsonSyntaxError<Json>(text));
//   // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace openhouse {

namespace detail {
// Accepts every value and keeps nothing; stops at the first fault and keeps its message.
template <class JsonT>
struct JsonFirstFault : nlohmann::json_sax<JsonT> {
    using Sax = nlohmann::json_sax<JsonT>;
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(typename Sax::number_integer_t) override { return true; }
    bool number_unsigned(typename Sax::number_unsigned_t) override { return true; }
    bool number_float(typename Sax::number_float_t, const typename Sax::string_t&) override {
        return true;
    }
    bool string(typename Sax::string_t&) override { return true; }
    bool binary(typename Sax::binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(typename Sax::string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        message = e.what();
        return false;
    }
};
}  // namespace detail

template <class JsonT>
std::string JsonSyntaxError(const std::string& text) {
    detail::JsonFirstFault<JsonT> sax;
    JsonT::sax_parse(text, &sax);
    return sax.message.empty() ? std::string("not valid JSON") : sax.message;
}

}  // namespace openhouse
