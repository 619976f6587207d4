/*
 * Finds a command by exact name and runs its row at once or through the spawner, passing the
 * outcome to the answer callback.
 */
#include "dispatch.hpp"

namespace corvel {

Dispatcher::Dispatcher(std::vector<CommandRow> rows, TaskSpawner spawn)
    : rows_(std::move(rows)), spawn_(std::move(spawn)) {}

bool Dispatcher::dispatch(std::string_view name, Json args, std::string label,
                          std::function<void(Result)> answer) const {
  const CommandRow* row = nullptr;
  for (const auto& r : rows_)
    if (r.name == name) row = &r;
  if (!row) return false;
  if (args.is_null()) args = Json::object();
  // The closure owns the arguments, label and callback because a task may outlast this call. The
  // row is a pointer into rows_, so the dispatcher must outlive its tasks.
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
