/*
 * Parses JSON text through the nlohmann SAX interface under two extra rules: a nesting limit and a
 * refusal of input the parser would skip or leave unread. read drives Builder, which keeps
 * duplicate members in order; read_json drives DepthLimitedDom, which builds the library's own
 * value. A handler that returns false stops the parse, and both functions then return nothing,
 * never a partial value.
 */
#include "strict_json.hpp"

namespace corvel::integrations::json_reader {
namespace {

// Builds the tree bottom up: an open container waits on stack_ and joins its parent only when it
// closes. keys_ has one entry per open container, arrays included, so both stacks grow and shrink
// together.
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
  // The parser reports negative integers here and the others as unsigned, so -5 gets Kind::integer
  // and 5 gets Kind::unsigned_integer.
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
    // With max_depth 2, [[1]] passes and [[[1]]] is refused at its third bracket; a bare scalar
    // needs no depth at all.
    if (stack_.size() >= max_depth_) return false;
    Value v;
    v.kind = kind;
    stack_.push_back(std::move(v));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    // The value leaves both stacks first, so that add sees the parent and the key waiting there.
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

}  // namespace

// Integers beyond 2^53 may be rounded; a value read as something other than a number gives 0.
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

namespace {

// The parser would skip a byte-order mark, which is not white space, and would take a NUL
// byte for the end of the text, leaving whatever follows it unread.
bool parser_reads_all_of(std::string_view text) {
  return !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<Value> read(std::string_view text, std::size_t max_depth) {
  if (!parser_reads_all_of(text)) return std::nullopt;
  Builder builder(max_depth);
  // The last argument makes the parse strict: text after the first value is an error.
  if (!nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true)) {
    return std::nullopt;
  }
  return builder.take();
}

namespace {

// The library's own DOM builder with a nesting limit. (A later duplicate member replaces an
// earlier one, as in the library.)
class DepthLimitedDom : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  // The false keeps the base from throwing on a parse error; it records the error, which
  // is_errored reports.
  DepthLimitedDom(nlohmann::json& out, std::size_t max_depth)
      : Base(out, false), max_depth_(max_depth) {}
  // These hide the base's methods rather than override them, which works because sax_parse calls
  // through the pointer's own type.
  bool start_object(std::size_t n) { return ++depth_ <= max_depth_ && Base::start_object(n); }
  bool start_array(std::size_t n) { return ++depth_ <= max_depth_ && Base::start_array(n); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  std::size_t depth_ = 0;
  std::size_t max_depth_;
};

}  // namespace

std::optional<nlohmann::json> read_json(std::string_view text, std::size_t max_depth) {
  if (!parser_reads_all_of(text)) return std::nullopt;
  nlohmann::json out;
  DepthLimitedDom dom(out, max_depth);
  if (!nlohmann::json::sax_parse(text, &dom, nlohmann::json::input_format_t::json, true) ||
      dom.is_errored()) {
    return std::nullopt;
  }
  return out;
}

}  // namespace corvel::integrations::json_reader
