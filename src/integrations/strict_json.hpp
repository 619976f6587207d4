#pragma once
// A JSON reader that keeps every member as written (duplicates included) and
// refuses nesting beyond a limit. The integrations file and the update manifest use it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvel::integrations::json_reader {

struct Value {
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  bool is_number() const {
    return kind == Kind::integer || kind == Kind::unsigned_integer || kind == Kind::floating;
  }
  double as_double() const;
};

// One JSON value with only spaces, tabs, CR and LF around it; nothing for anything else
// (including a byte-order mark, a NUL byte, invalid UTF-8 or nesting deeper than max_depth
// levels).
std::optional<Value> read(std::string_view text, std::size_t max_depth);

// The same as a plain JSON value: a later duplicate member replaces an earlier one.
std::optional<nlohmann::json> read_json(std::string_view text, std::size_t max_depth);

}  // namespace corvel::integrations::json_reader
