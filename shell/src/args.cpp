/*
 * Turns JSON values from a call's arguments into C++ values, or into error text fit for the
 * caller. Each read checks the JSON type first and never converts across types, except that a
 * double also takes integers. Failures come back as the error side of std::expected, with
 * describe_json naming what was found; the text builders then add the key and the command.
 */
#include "shell/args.hpp"

namespace shell {

// Shows scalars with their value and containers by kind alone, so an error for a large array or
// object stays short.
std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      // The replace handler keeps dump from throwing on invalid UTF-8 while an error is being
      // built.
      return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string missing_arg_text(std::string_view key, std::string_view command) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_arg_text(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

std::expected<bool, std::string> ArgType<bool>::read(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::unexpected("invalid type: " + describe_json(v) + ", expected a boolean");
}

std::expected<std::string, std::string> ArgType<std::string>::read(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected("invalid type: " + describe_json(v) + ", expected a string");
}

std::expected<std::uint32_t, std::string> ArgType<std::uint32_t>::read(const Json& v) {
  // Parsed text gives non-negative integers as unsigned; values made in code may be signed.
  if (v.is_number_integer()) {
    // The signed branch tests for a negative first, because -1 read as unsigned would wrap.
    // 4294967295 passes; 4294967296 is an invalid value, not an invalid type.
    if (v.is_number_unsigned()
            ? v.get<std::uint64_t>() <= 0xFFFFFFFFull
            : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 0xFFFFFFFFll)
      return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    return std::unexpected("invalid value: integer `" + v.dump() + "`, expected u32");
  }
  return std::unexpected("invalid type: " + describe_json(v) + ", expected u32");
}

std::expected<double, std::string> ArgType<double>::read(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return std::unexpected("invalid type: " + describe_json(v) + ", expected f64");
}

// A missing key and a value that is not an object both read as an empty object, so errors surface
// at the inner keys. The empty object is static so that it outlives the returned reader.
ArgReader ArgReader::object(std::string_view key) const {
  static const Json empty = Json::object();
  auto it = args_.find(key);
  return ArgReader(it != args_.end() && it->is_object() ? *it : empty, command_);
}

}  // namespace shell
