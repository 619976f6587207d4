// copy_bounded <from> <to> <max bytes>: copies a build input through the program's own reader,
// so a pipe, a device or a runaway file named by a build setting fails the build at once with
// its reason instead of stalling the assembler. <to> is rewritten only when its bytes change.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/fs.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: copy_bounded <from> <to> <max bytes>\n");
    return 2;
  }
  const std::size_t max_bytes = std::strtoull(argv[3], nullptr, 10);
  auto text = shell::read_file(argv[1], max_bytes);
  if (!text) {
    std::fprintf(stderr, "copy_bounded: %s\n", text.error().c_str());
    return 1;
  }
  if (auto old = shell::read_file(argv[2], max_bytes); old && *old == *text) return 0;
  if (auto r = shell::write_file_atomic(argv[2], *text); !r) {
    std::fprintf(stderr, "copy_bounded: %s: %s\n", argv[2], r.error().c_str());
    return 1;
  }
  return 0;
}
