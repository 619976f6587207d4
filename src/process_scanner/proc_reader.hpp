#pragma once
// Reads the process list from a /proc tree: per process only its short name, executable
// path and command line, plus the short names of its further threads.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvel::process_scanner {

// One process and its threads. Every text is the raw bytes the kernel gives.
struct ProcessEntry {
  std::string name;                       // short name, the one in parentheses in `stat`
  std::optional<std::string> exe;         // target of the `exe` link, absent when unreadable
  std::vector<std::string> cmdline;       // arguments from `cmdline`, empty for kernel threads
  std::vector<std::string> thread_names;  // short names of the threads other than the main one
};

// Every process under `proc_root` whose `stat` can be read, read on a pool of one thread
// per core. A process or thread that vanishes while being read is left out.
std::vector<ProcessEntry> read_processes(const std::filesystem::path& proc_root = "/proc");

}  // namespace corvel::process_scanner
