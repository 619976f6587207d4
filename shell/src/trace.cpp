/*
 * Prints start-up marks to stderr when the environment variable is set, each with the wall clock
 * and the calling thread's CPU time in milliseconds.
 */
#include "shell/trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace shell {

bool trace_enabled() {
  // Read once, at the first call; even an empty value turns tracing on.
  static const bool on = std::getenv("CORVEL_TRACE_STARTUP") != nullptr;
  return on;
}

void trace(const char* step, std::string_view detail) {
  if (!trace_enabled()) return;
  auto ms = [](clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  // One write per line, so marks from several threads never interleave.
  std::fprintf(stderr, "[Trace] %.3f %.3f %s%s%.*s\n", ms(CLOCK_REALTIME),
               ms(CLOCK_THREAD_CPUTIME_ID), step, detail.empty() ? "" : " ",
               static_cast<int>(detail.size()), detail.data());
}

}  // namespace shell
