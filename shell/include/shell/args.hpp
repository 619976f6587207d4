#pragma once
// Reading a command's argument object: strict reads that answer the usual error texts, and
// lenient ones for arguments that have a default. Used by the add-ons and the program's table.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

using Json = nlohmann::json;

// How the error texts name a JSON value: null, boolean `true`, string "x", integer `3`,
// floating point `1.5`, sequence, map.
std::string describe_json(const Json& v);

// "command <command> missing required key <key>"
std::string missing_arg_text(std::string_view key, std::string_view command);
// "invalid args `<key>` for command `<command>`: <why>"
std::string invalid_arg_text(std::string_view key, std::string_view command, std::string_view why);

template <class T>
struct ArgType;  // static std::expected<T, std::string> read(const Json&): the reason on failure

template <>
struct ArgType<bool> {
  static std::expected<bool, std::string> read(const Json& v);
};
template <>
struct ArgType<std::string> {
  static std::expected<std::string, std::string> read(const Json& v);
};
template <>
struct ArgType<std::uint32_t> {
  static std::expected<std::uint32_t, std::string> read(const Json& v);
};
// Any number.
template <>
struct ArgType<double> {
  static std::expected<double, std::string> read(const Json& v);
};
// Any JSON value; the command reads it further.
template <>
struct ArgType<Json> {
  static std::expected<Json, std::string> read(const Json& v) { return v; }
};

class ArgReader {
 public:
  // `args` must outlive the reader.
  ArgReader(const Json& args, std::string_view command) : args_(args), command_(command) {}

  template <class T>
  std::expected<T, std::string> required(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end()) return std::unexpected(missing(key));
    return convert<T>(key, *it);
  }

  // Missing or null: absent.
  template <class T>
  std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end() || it->is_null()) return std::optional<T>{};
    auto v = convert<T>(key, *it);
    if (!v) return std::unexpected(v.error());
    return std::optional<T>(std::move(*v));
  }

  // The value when it is there with the type; nothing otherwise, whatever it holds.
  template <class T>
  std::optional<T> get(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end()) return std::nullopt;
    auto v = ArgType<T>::read(*it);
    if (!v) return std::nullopt;
    return std::move(*v);
  }

  // The object under `key`, or an empty one when there is none.
  ArgReader object(std::string_view key) const;

  std::string missing(std::string_view key) const { return missing_arg_text(key, command_); }
  std::string invalid(std::string_view key, std::string_view why) const {
    return invalid_arg_text(key, command_, why);
  }

  const Json& json() const { return args_; }
  std::string_view command() const { return command_; }

 private:
  template <class T>
  std::expected<T, std::string> convert(std::string_view key, const Json& v) const {
    auto r = ArgType<T>::read(v);
    if (!r) return std::unexpected(invalid(key, r.error()));
    return r;
  }

  const Json& args_;
  std::string_view command_;
};

}  // namespace shell
