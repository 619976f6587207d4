/*
 * Checks a JSON report in one pass and writes it back in a normal form without its top-level
 * "auth". parse() must succeed first: it fills a flat list of nodes, linked by index through
 * `first` and `next`, that refer to ranges of the body instead of copying them. token() then looks
 * up the sender's token and append_payload() writes the nodes out with sorted names. The caller's
 * body must stay alive and unchanged until both are done.
 */
#include "integrations/gsi_report.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "utf8.hpp"

namespace corvel::integrations::gsi {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at s; -1 when they are not.
int code_unit(const char* s) {
  // The caller makes sure that four bytes can be read. "00e9" gives 14 after the third digit and
  // 233 after the fourth.
  int v = 0;
  for (int k = 0; k < 4; ++k) {
    const int d = hex(s[k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Surrogate pairs must already be joined into one code point. U+00E9 takes two bytes: 0xC0 | 3 and
// 0x80 | 0x29, that is C3 A9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One escape of a checked string at raw[i] (the backslash); moves i past it.
std::uint32_t unescape(std::string_view raw, std::size_t& i) {
  // No bounds or digit checks from here on: string() has already refused bodies with a cut-off or
  // unknown escape or a lone surrogate.
  const char c = raw[i + 1];
  i += 2;
  switch (c) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'u': {
      auto cp = static_cast<std::uint32_t>(code_unit(raw.data() + i));
      i += 4;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        const auto low = static_cast<std::uint32_t>(code_unit(raw.data() + i + 2));
        i += 6;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      return cp;
    }
    default:  // " \ /
      return static_cast<unsigned char>(c);
  }
}

// The text of a checked string, its escapes decoded.
void decode(std::string_view raw, std::string& out) {
  // Appends without clearing, because names_ collects many decoded names one after another.
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '\\') {
      out += raw[i++];
      continue;
    }
    append_utf8(out, unescape(raw, i));
  }
}

// A decoded code point as dump() writes it (no ASCII-only output).
void append_escaped(std::string& out, std::uint32_t cp) {
  switch (cp) {
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  if (cp < 0x20) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u00";
    out += digits[cp >> 4];
    out += digits[cp & 0xF];
    return;
  }
  append_utf8(out, cp);
}

// A checked string as dump() writes its decoded text. Unescaped, its bytes need no change:
// the check left no quote, backslash or control byte in them, and / is written as is.
void append_string(std::string& out, std::string_view raw, bool escaped) {
  out += '"';
  if (!escaped) {
    out += raw;
  } else {
    for (std::size_t i = 0; i < raw.size();) {
      const std::size_t backslash = raw.find('\\', i);
      if (backslash == std::string_view::npos) {
        out += raw.substr(i);
        break;
      }
      out += raw.substr(i, backslash - i);
      i = backslash;
      append_escaped(out, unescape(raw, i));
    }
  }
  out += '"';
}

}  // namespace

bool ReportBody::parse(std::string_view body, std::size_t max_depth) {
  // Only a view is kept; the nodes store 32-bit offsets into it, which is why the size is limited
  // below.
  body_ = body;
  pos_ = 0;
  max_depth_ = max_depth;
  nodes_.clear();
  names_.clear();
  // A NUL byte anywhere is refused, as by the strict reader; past this check a NUL read
  // means the end of the body.
  if (body.size() >= 0xFFFFFFFFu || std::memchr(body.data(), 0, body.size()) != nullptr) {
    return false;
  }
  while (pos_ < body_.size() && is_space(body_[pos_])) ++pos_;
  // Node 0 is the root, which token() and append_payload() start from.
  nodes_.emplace_back();
  if (!value(0, 0)) return false;
  while (pos_ < body_.size() && is_space(body_[pos_])) ++pos_;
  // Anything but white space after the value makes the body invalid.
  return pos_ == body_.size();
}

// Parses the value at pos_ into node `at`, which the caller has already added. Nodes are named by
// index because nodes_ grows during the recursion and a reference held across it could dangle. On
// false, pos_ and the nodes are left half done and only a new parse() makes them usable.
bool ReportBody::value(std::uint32_t at, std::size_t depth) {
  const char* s = body_.data();
  const std::size_t n = body_.size();
  // The end of the body reads as NUL, which no case below accepts, so cut-off input ends in false.
  auto peek = [&] { return pos_ < n ? s[pos_] : '\0'; };
  auto skip_space = [&] {
    while (pos_ < n && is_space(s[pos_])) ++pos_;
  };
  auto literal = [&](std::string_view word, Kind kind) {
    if (body_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    nodes_[at].kind = kind;
    return true;
  };
  switch (peek()) {
    case 'n':
      return literal("null", Kind::null);
    case 't':
      return literal("true", Kind::true_value);
    case 'f':
      return literal("false", Kind::false_value);
    case '"': {
      std::uint32_t begin, size;
      bool escaped;
      if (!string(begin, size, escaped)) return false;
      // Taken only after string(), which adds no nodes, so the reference stays valid.
      Node& node = nodes_[at];
      node.kind = Kind::string;
      node.begin = begin;
      node.size = size;
      node.escaped = escaped;
      return true;
    }
    case '[':
    case '{': {
      const bool object = peek() == '{';
      // The root has depth 0, so with a limit of 128 the 128th nested bracket passes and the 129th
      // is refused. This also bounds the recursion here and in write().
      if (depth + 1 > max_depth_) return false;
      nodes_[at].kind = object ? Kind::object : Kind::array;
      ++pos_;
      skip_space();
      if (peek() == (object ? '}' : ']')) {
        ++pos_;
        return true;
      }
      std::uint32_t previous = kNone;
      for (;;) {
        Node item;
        if (object) {
          if (peek() != '"') return false;
          if (!string(item.key_begin, item.key_size, item.key_escaped)) return false;
          if (item.key_escaped) {
            item.name_begin = static_cast<std::uint32_t>(names_.size());
            decode(body_.substr(item.key_begin, item.key_size), names_);
            item.name_size = static_cast<std::uint32_t>(names_.size() - item.name_begin);
          } else {
            item.name_begin = item.key_begin;
            item.name_size = item.key_size;
          }
          skip_space();
          if (peek() != ':') return false;
          ++pos_;
          skip_space();
        }
        const auto child = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back(item);
        if (!value(child, depth + 1)) return false;
        // The first child hangs on its container, each later one on the child before it. For [1,2]
        // node 0 has first = 1 and node 1 has next = 2.
        if (previous == kNone) {
          nodes_[at].first = child;
        } else {
          nodes_[previous].next = child;
        }
        previous = child;
        skip_space();
        const char c = peek();
        ++pos_;
        if (c == (object ? '}' : ']')) return true;
        // After a comma the loop demands another item, so [1,] fails when the bracket is read as a
        // value.
        if (c != ',') return false;
        skip_space();
      }
    }
    default:
      return number(at);
  }
}

// The string at pos_ (its opening quote), checked as the library's reader checks it.
bool ReportBody::string(std::uint32_t& begin, std::uint32_t& size, bool& escaped) {
  // Read as unsigned so that bytes from 0x80 up do not turn negative and pass for control bytes.
  const auto* s = reinterpret_cast<const unsigned char*>(body_.data());
  const std::size_t n = body_.size();
  std::size_t i = pos_ + 1;
  begin = static_cast<std::uint32_t>(i);
  escaped = false;
  bool wide = false;
  // Reads past the end see NULs, which nothing below takes.
  auto at = [&](std::size_t k) -> unsigned char { return k < n ? s[k] : 0; };
  for (;;) {
    const unsigned char c = at(i);
    if (c == '"') break;
    if (c >= 0x20 && c < 0x80 && c != '\\') {
      ++i;
      continue;
    }
    if (c < 0x20) return false;  // a control byte, or the end
    if (c == '\\') {
      escaped = true;
      const unsigned char e = at(i + 1);
      if (e == 'u') {
        // The six bytes are the backslash, the u and four digits; code_unit() does no bounds check
        // of its own.
        if (i + 6 > n) return false;
        const int unit = code_unit(body_.data() + i + 2);
        if (unit < 0) return false;
        i += 6;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate first
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // A high surrogate counts only with a low one directly after it.
          if (at(i) != '\\' || at(i + 1) != 'u' || i + 6 > n) return false;
          const int low = code_unit(body_.data() + i + 2);
          if (low < 0xDC00 || low > 0xDFFF) return false;
          i += 6;
        }
        continue;
      }
      if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
          e == 't') {
        i += 2;
        continue;
      }
      return false;
    }
    // A byte of a multi-byte sequence: none of them is a quote, a backslash or a control
    // byte, so the sequences are checked once the string's end is found.
    wide = true;
    ++i;
  }
  size = static_cast<std::uint32_t>(i - begin);
  if (wide && !utf8::valid(body_.substr(begin, size))) return false;
  // pos_ moves past the closing quote only on success.
  pos_ = i + 1;
  return true;
}

// A number by the JSON grammar, kept as the library keeps it: an integer within 64 bits
// (signed when negative) as its digits, anything else as the nearest double, where an
// infinite one is refused.
bool ReportBody::number(std::uint32_t at) {
  const char* s = body_.data();
  const std::size_t n = body_.size();
  auto digit = [&](std::size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  const std::size_t start = pos_;
  std::size_t i = pos_;
  const bool negative = i < n && s[i] == '-';
  if (negative) ++i;
  if (!digit(i)) return false;
  const std::size_t int_start = i;
  // A leading zero stands alone: in 01 the number ends after the 0, and the 1 left over is refused
  // by the caller.
  if (s[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  const std::size_t int_digits = i - int_start;
  bool integral = true;
  if (i < n && s[i] == '.') {
    integral = false;
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    integral = false;
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  pos_ = i;
  Node& node = nodes_[at];
  node.begin = static_cast<std::uint32_t>(start);
  node.size = static_cast<std::uint32_t>(i - start);
  const std::string_view token = body_.substr(start, i - start);
  const std::string_view digits = body_.substr(int_start, int_digits);
  if (integral) {
    // Digit strings of equal length compare as their values.
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    // A shorter digit string always fits, as leading zeros are ruled out above.
    // 18446744073709551616 has the limit's length but compares greater, so it goes on to become a
    // double.
    if (digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit)) {
      // The integer -0 gets a kind of its own, to be written as 0; -0.0 is not integral and stays
      // a double.
      node.kind = negative && digits == "0" ? Kind::zero : Kind::integer;
      return true;
    }
  }
  double x = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), x);
  // 1e400 ends up here and is refused.
  if (ec != std::errc() || end != token.data() + token.size()) {
    // Out of range: the library decides, overflow refused, underflow kept as it rounds it.
    auto parsed = nlohmann::json::parse(token, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_number_float()) return false;
    x = parsed.get<double>();
  }
  if (!std::isfinite(x)) return false;
  node.kind = Kind::floating;
  node.number = x;
  return true;
}

std::string_view ReportBody::name(const Node& n) const {
  return n.key_escaped ? std::string_view(names_).substr(n.name_begin, n.name_size)
                       : body_.substr(n.name_begin, n.name_size);
}

// Walks the whole list and keeps the last match, so for {"token":"a","token":"b"} the second
// counts. write() keeps the last of equal names too, so both follow the same rule.
std::uint32_t ReportBody::last_member(std::uint32_t object, std::string_view wanted) const {
  std::uint32_t found = kNone;
  for (std::uint32_t k = nodes_[object].first; k != kNone; k = nodes_[k].next) {
    if (name(nodes_[k]) == wanted) found = k;
  }
  return found;
}

// Empty when the root or "auth" is not an object, or when the token is missing or not a string.
// The view points into the body, or into token_ if the string had escapes, where the next such
// call overwrites it.
std::string_view ReportBody::token() {
  if (nodes_.empty() || nodes_[0].kind != Kind::object) return {};
  const std::uint32_t auth = last_member(0, "auth");
  if (auth == kNone || nodes_[auth].kind != Kind::object) return {};
  const std::uint32_t t = last_member(auth, "token");
  if (t == kNone || nodes_[t].kind != Kind::string) return {};
  const Node& node = nodes_[t];
  const std::string_view raw = body_.substr(node.begin, node.size);
  if (!node.escaped) return raw;
  token_.clear();
  decode(raw, token_);
  return token_;
}

void ReportBody::append_payload(std::string& out) {
  order_.clear();
  write(0, out, true);
}

void ReportBody::write(std::uint32_t at, std::string& out, bool top) {
  const Node& node = nodes_[at];
  switch (node.kind) {
    case Kind::null:
      out += "null";
      return;
    case Kind::true_value:
      out += "true";
      return;
    case Kind::false_value:
      out += "false";
      return;
    case Kind::integer:
      // The digits are copied as they came, so large 64-bit integers lose no precision.
      out += body_.substr(node.begin, node.size);
      return;
    case Kind::zero:
      out += '0';
      return;
    case Kind::floating: {
      std::array<char, 64> buf;
      // The library's own shortest form that reads back as the same double, so 1.50 is written as
      // 1.5.
      char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), node.number);
      out.append(buf.data(), end);
      return;
    }
    case Kind::string:
      append_string(out, body_.substr(node.begin, node.size), node.escaped);
      return;
    case Kind::array: {
      out += '[';
      for (std::uint32_t k = node.first; k != kNone; k = nodes_[k].next) {
        if (k != node.first) out += ',';
        write(k, out, false);
      }
      out += ']';
      return;
    }
    case Kind::object:
      break;
  }
  // Members in order of their names, ties in order written; of each name only the last.
  // Deeper objects use the part of order_ past this one's and give it back.
  const std::size_t base = order_.size();
  for (std::uint32_t k = node.first; k != kNone; k = nodes_[k].next) order_.push_back(k);
  const std::size_t end = order_.size();
  auto before = [this](std::uint32_t a, std::uint32_t b) {
    const auto na = name(nodes_[a]), nb = name(nodes_[b]);
    // Nodes are numbered in the order they were read, so comparing indexes settles ties and the
    // result does not depend on std::sort being stable.
    return na < nb || (na == nb && a < b);
  };
  const auto first = order_.begin() + static_cast<std::ptrdiff_t>(base);
  const auto last = order_.begin() + static_cast<std::ptrdiff_t>(end);
  if (!std::is_sorted(first, last, before)) std::sort(first, last, before);
  out += '{';
  bool any = false;
  // Goes by index, not by the iterators above: the recursive write() can make order_ grow and move
  // its storage.
  for (std::size_t k = base; k < end; ++k) {
    const std::uint32_t member = order_[k];
    const std::string_view member_name = name(nodes_[member]);
    // Equal names are now neighbours and all but the last are skipped: {"b":1,"a":2,"a":3} gives
    // {"a":3,"b":1}.
    if (k + 1 < end && name(nodes_[order_[k + 1]]) == member_name) continue;
    // Only the root's "auth" is left out; one deeper in the report is written like any other
    // member.
    if (top && member_name == "auth") continue;
    // The comma depends on what was written, not on k, as the first entries may have been skipped.
    if (any) out += ',';
    any = true;
    append_string(out, body_.substr(nodes_[member].key_begin, nodes_[member].key_size),
                  nodes_[member].key_escaped);
    out += ':';
    write(member, out, false);
  }
  out += '}';
  // Gives back this object's part, so the enclosing object finds its own entries at the end again.
  order_.resize(base);
}

void ReportBody::trim() {
  constexpr std::size_t kKeepNodes = 4096;
  constexpr std::size_t kKeepBytes = 16384;
  if (nodes_.capacity() > kKeepNodes || names_.capacity() > kKeepBytes ||
      token_.capacity() > kKeepBytes) {
    nodes_ = {};
    order_ = {};
    names_ = {};
    token_ = {};
  }
}

}  // namespace corvel::integrations::gsi
