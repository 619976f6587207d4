#pragma once
// Pure path arithmetic behind plugin:path|... (POSIX paths; nothing touches the file system).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell::path_ops {

std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
// Right to left until an absolute part; relative results start from `cwd`.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
std::expected<std::string, std::string> basename(std::string_view path, std::string_view ext = {});
std::expected<std::string, std::string> dirname(std::string_view path);
std::expected<std::string, std::string> extname(std::string_view path);
bool is_absolute(std::string_view path);

// A base folder by the page-side number (1 Audio ... 21 Home ... 23 Template), or an error text.
std::expected<std::string, std::string> base_directory(int id, std::string_view identifier);

}  // namespace shell::path_ops
