#pragma once
// A GSI report body read in one pass into spans of the body, without a JSON document: it
// takes exactly what json_reader::read_json takes and writes the payload as that document's
// dump() would. An instance keeps its buffers between reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel::integrations::gsi {

class ReportBody {
 public:
  // False for anything json_reader::read_json(body, max_depth) refuses. The calls below are
  // for a body that parsed, while it lives.
  bool parse(std::string_view body, std::size_t max_depth);

  // The top-level auth.token when `auth` is an object and `token` a string (the last of
  // duplicates counts, as in a document), decoded; empty otherwise.
  std::string_view token();

  // Appends the body without its top-level "auth": compact, each object's members once (the
  // last of duplicates) in byte order of their decoded names, strings re-escaped as dump()
  // escapes them.
  void append_payload(std::string& out);

  // Gives back the memory a large body left behind.
  void trim();

 private:
  enum class Kind : std::uint8_t {
    null,
    true_value,
    false_value,
    integer,
    zero,
    floating,
    string,
    array,
    object
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Node {
    std::uint32_t begin = 0;  // a string's text between its quotes, a number's token
    std::uint32_t size = 0;
    std::uint32_t key_begin = 0;  // a member's name between its quotes, as written
    std::uint32_t key_size = 0;
    std::uint32_t name_begin = 0;  // the name decoded: in the body, or in names_ when escaped
    std::uint32_t name_size = 0;
    std::uint32_t first = kNone;  // a container's first item
    std::uint32_t next = kNone;   // the next item of the same container
    double number = 0;
    Kind kind = Kind::null;
    bool escaped = false;  // the string holds escapes
    bool key_escaped = false;
  };

  bool value(std::uint32_t at, std::size_t depth);
  bool string(std::uint32_t& begin, std::uint32_t& size, bool& escaped);
  bool number(std::uint32_t at);
  std::string_view name(const Node& n) const;
  std::uint32_t last_member(std::uint32_t object, std::string_view name) const;
  void write(std::uint32_t at, std::string& out, bool top);

  std::string_view body_;
  std::size_t pos_ = 0;
  std::size_t max_depth_ = 0;
  std::vector<Node> nodes_;
  std::string names_;  // escaped names, decoded
  std::string token_;  // an escaped token, decoded
  std::vector<std::uint32_t> order_;
};

}  // namespace corvel::integrations::gsi
