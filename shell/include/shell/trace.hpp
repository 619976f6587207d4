#pragma once
// Start-up timing marks for bench/startup/trace.mjs. Only test builds have them, and only a
// process started with CORVEL_TRACE_STARTUP set writes them, one line per mark on standard
// error: "[Trace] <epoch ms> <CPU ms of the marking thread> <step> [detail]".
#include <string_view>

namespace shell {

#ifdef SHELL_TRACE
bool trace_enabled();
void trace(const char* step, std::string_view detail = {});
#else
constexpr bool trace_enabled() {
  return false;
}
inline void trace(const char*, std::string_view = {}) {}
#endif

}  // namespace shell
