#include "dispatch.hpp"

#include <cmath>

namespace corvel {

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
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
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(n);
    return std::unexpected("invalid value: integer `" + v.dump() + "`, expected u32");
  }
  if (v.is_number_integer())  // only negatives land here
    return std::unexpected("invalid value: integer `" + v.dump() + "`, expected u32");
  return std::unexpected("invalid type: " + describe_json(v) + ", expected u32");
}

Dispatcher::Dispatcher(std::vector<CommandRow> rows, TaskSpawner spawn)
    : rows_(std::move(rows)), spawn_(std::move(spawn)) {}

bool Dispatcher::dispatch(std::string_view name, Json args, std::string label,
                          std::function<void(Result)> answer) const {
  const CommandRow* row = nullptr;
  for (const auto& r : rows_)
    if (r.name == name) row = &r;
  if (!row) return false;
  if (args.is_null()) args = Json::object();
  auto run = [row, args = std::move(args), label = std::move(label), answer = std::move(answer)] {
    ArgReader reader(args, row->name);
    if (row->start)
      row->start(CallContext{reader, label}, answer);
    else
      answer(row->run(CallContext{reader, label}));
  };
  if (row->async)
    spawn_(std::move(run));
  else
    run();
  return true;
}

}  // namespace corvel
