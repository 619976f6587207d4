/*
 * Builds the place and the text of the autostart launcher entry. The program path goes through
 * desktop_exec_quote first, and its failure ends the whole text, so no entry is produced with a
 * path that cannot be written in Exec.
 */
#include "autostart/entry.hpp"

#include "shell/fs.hpp"

namespace shell {

std::filesystem::path autostart_entry_path(std::string_view file_name) {
  return xdg_base(DirKind::config) / "autostart" / (std::string(file_name) + ".desktop");
}

std::expected<std::string, std::string> desktop_exec_quote(std::string_view program) {
  std::string out = "\"";
  // Works byte by byte: /opt/a$b becomes "/opt/a\\$b" with its quotes, which the string rule reads
  // as \$ and the quoting rule as a plain $.
  for (char ch : program) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return std::unexpected("the program path holds a control character");
    switch (ch) {
      // Inside the quotes these four take a backslash; the string escape rule then doubles
      // every backslash once more.
      case '"':
        out += "\\\\\"";
        break;
      case '`':
        out += "\\\\`";
        break;
      case '$':
        out += "\\\\$";
        break;
      case '\\':
        out += "\\\\\\\\";
        break;
      case '%':
        out += "%%";
        break;  // a field code otherwise
      default:
        out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

std::expected<std::string, std::string> autostart_entry_text(std::string_view app_name,
                                                             std::string_view program) {
  auto exec = desktop_exec_quote(program);
  if (!exec) return std::unexpected(exec.error());
  std::string name;
  // Control characters are dropped, since a newline in the name would start a new key line. The
  // cast keeps UTF-8 bytes, which are negative where char is signed.
  for (char ch : app_name)
    if (static_cast<unsigned char>(ch) >= 0x20) name.push_back(ch);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         name +
         "\n"
         "Comment=" +
         name +
         " startup script\n"
         "Exec=" +
         *exec +
         "\n"
         "StartupNotify=false\n"
         "Terminal=false\n";
}

}  // namespace shell
