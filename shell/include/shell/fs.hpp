#pragma once
// Display-free helpers of the shell: per-user folders, whole-file writes and bounded reads.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace shell {

enum class DirKind { config, cache, data, runtime };

// XDG base folder for the kind (not created), e.g. $XDG_CONFIG_HOME or ~/.config; for the
// run-time kind $XDG_RUNTIME_DIR, or empty when it is unset.
std::filesystem::path xdg_base(DirKind kind);

// The program's own folder of that kind, named by its identifier: <base>/<identifier>, created
// 0700 with missing ancestors. Without $XDG_RUNTIME_DIR the run-time folder is
// "<identifier>-<uid>" in the temp folder, used only when it is this user's own directory.
std::expected<std::filesystem::path, std::string> private_dir(DirKind kind,
                                                              std::string_view identifier);

enum class LinkPolicy {
  follow,   // a symbolic link at the name is written through to its target (our own files)
  replace,  // a link at the name is replaced by the new file (files in folders we do not own)
};

// Writes `bytes` whole through a temp file in the same folder and a rename.
// The temp name never ends in the final name's extension.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view bytes, mode_t mode = 0644,
                                                   LinkPolicy links = LinkPolicy::follow);

// Reads a file of ours whole, at most `max_bytes`. Only a regular file is read, after following
// a link; the open never waits on a pipe and never reads past the bound, so whatever sits at the
// name cannot block or grow the caller. Each refusal is an error text naming the path.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path,
                                                  std::size_t max_bytes);

}  // namespace shell
