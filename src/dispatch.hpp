#pragma once
// The command table's call convention: exact-name lookup, argument reading, sync or task.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/args.hpp"

namespace corvel {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using Result = std::expected<OrderedJson, std::string>;

// The shell's argument reader, shared with its add-ons.
using shell::ArgReader;
using shell::describe_json;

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
