#include "strict_json.hpp"

namespace corvel::integrations::json_reader {
namespace {

class Builder {
 public:
  using json = nlohmann::json;
  explicit Builder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return add(Value{}); }
  bool boolean(bool b) {
    Value v;
    v.kind = Value::Kind::boolean;
    v.boolean = b;
    return add(std::move(v));
  }
  bool number_integer(json::number_integer_t n) {
    Value v;
    v.kind = Value::Kind::integer;
    v.integer = n;
    return add(std::move(v));
  }
  bool number_unsigned(json::number_unsigned_t n) {
    Value v;
    v.kind = Value::Kind::unsigned_integer;
    v.unsigned_integer = n;
    return add(std::move(v));
  }
  bool number_float(json::number_float_t d, const json::string_t&) {
    Value v;
    v.kind = Value::Kind::floating;
    v.floating = d;
    return add(std::move(v));
  }
  bool string(json::string_t& s) {
    Value v;
    v.kind = Value::Kind::string;
    v.string = std::move(s);
    return add(std::move(v));
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Value::Kind::object); }
  bool start_array(std::size_t) { return open(Value::Kind::array); }
  bool key(json::string_t& k) {
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::optional<Value> take() { return std::move(root_); }

 private:
  bool open(Value::Kind kind) {
    if (stack_.size() >= max_depth_) return false;
    Value v;
    v.kind = kind;
    stack_.push_back(std::move(v));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    Value v = std::move(stack_.back());
    stack_.pop_back();
    keys_.pop_back();
    return add(std::move(v));
  }
  bool add(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Value& top = stack_.back();
    if (top.kind == Value::Kind::array) {
      top.items.push_back(std::move(v));
    } else {
      top.members.emplace_back(std::move(keys_.back()), std::move(v));
    }
    return true;
  }

  std::size_t max_depth_;
  std::vector<Value> stack_;
  std::vector<std::string> keys_;
  std::optional<Value> root_;
};

nlohmann::json to_json(Value&& v) {
  switch (v.kind) {
    case Value::Kind::null:
      return nullptr;
    case Value::Kind::boolean:
      return v.boolean;
    case Value::Kind::integer:
      return v.integer;
    case Value::Kind::unsigned_integer:
      return v.unsigned_integer;
    case Value::Kind::floating:
      return v.floating;
    case Value::Kind::string:
      return std::move(v.string);
    case Value::Kind::array: {
      auto out = nlohmann::json::array();
      for (auto& item : v.items) out.push_back(to_json(std::move(item)));
      return out;
    }
    case Value::Kind::object: {
      auto out = nlohmann::json::object();
      for (auto& [k, m] : v.members) out[k] = to_json(std::move(m));
      return out;
    }
  }
  return nullptr;
}

}  // namespace

double Value::as_double() const {
  switch (kind) {
    case Kind::integer:
      return static_cast<double>(integer);
    case Kind::unsigned_integer:
      return static_cast<double>(unsigned_integer);
    default:
      return floating;
  }
}

std::optional<Value> read(std::string_view text, std::size_t max_depth) {
  // The parser would skip a byte-order mark; it is not white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Builder builder(max_depth);
  if (!nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true)) {
    return std::nullopt;
  }
  return builder.take();
}

std::optional<nlohmann::json> read_json(std::string_view text, std::size_t max_depth) {
  auto v = read(text, max_depth);
  if (!v) return std::nullopt;
  return to_json(std::move(*v));
}

}  // namespace corvel::integrations::json_reader
