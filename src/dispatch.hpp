#pragma once
// The command table's call convention: exact-name lookup, argument reading, sync or task.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvel {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using Result = std::expected<OrderedJson, std::string>;

// Describes a JSON value the way the reader's mismatch reasons name it.
std::string describe_json(const Json& v);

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

// Any JSON value; the command reads it further.
template <>
struct ArgType<Json> {
  static std::expected<Json, std::string> read(const Json& v) { return v; }
};

class ArgReader {
 public:
  ArgReader(const Json& args, std::string_view command) : args_(args), command_(command) {}

  template <class T>
  std::expected<T, std::string> required(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end())
      return std::unexpected("command " + std::string(command_) + " missing required key " +
                             std::string(key));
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

  std::string_view command() const { return command_; }

 private:
  template <class T>
  std::expected<T, std::string> convert(std::string_view key, const Json& v) const {
    auto r = ArgType<T>::read(v);
    if (!r)
      return std::unexpected("invalid args `" + std::string(key) + "` for command `" +
                             std::string(command_) + "`: " + r.error());
    return r;
  }

  const Json& args_;
  std::string_view command_;
};

struct CallContext {
  const ArgReader& args;
  const std::string& label;  // the calling window
};

using Answer = std::function<void(Result)>;

struct CommandRow {
  std::string_view name;
  bool async;
  std::function<Result(const CallContext&)> run;
  // For tasks that finish later (coroutines): reads its arguments, then answers once.
  std::function<void(const CallContext&, Answer)> start = {};
};

// Runs a task on the task runtime.
using TaskSpawner = std::function<void(std::function<void()>)>;

class Dispatcher {
 public:
  explicit Dispatcher(std::vector<CommandRow> rows, TaskSpawner spawn);

  // False when the name is not in the table. Sync rows answer before returning; async
  // rows read their arguments and run inside the task.
  bool dispatch(std::string_view name, Json args, std::string label,
                std::function<void(Result)> answer) const;

  const std::vector<CommandRow>& rows() const { return rows_; }

 private:
  std::vector<CommandRow> rows_;
  TaskSpawner spawn_;
};

}  // namespace corvel
