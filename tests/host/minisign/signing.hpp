/*
 * Runs the external minisign program on a scratch copy of the content and hands back the signature
 * text, so a test works with signatures from the real tool. Key files come from tests/keys under
 * the source root, and slurp reads both the public keys and the finished signature. The shell has
 * to find minisign on PATH.
 */
#pragma once
// Signatures made by the minisign tool with the committed test keys.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace corvel::testing {

inline std::filesystem::path key_dir() {
  return std::filesystem::path(CORVEL_SOURCE_DIR) / "tests" / "keys";
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The 56-character key line of a public-key file.
inline std::string raw_key(const std::string& name) {
  std::istringstream in(slurp(key_dir() / (name + ".pub")));
  std::string comment, key;
  std::getline(in, comment);
  std::getline(in, key);
  return key;
}

// The signature file text for `content` under the named key ("integration", ...).
inline std::string minisign_sign(const std::string& key_name, const std::string& content,
                                 bool legacy = false,
                                 std::optional<std::string> trusted = std::nullopt) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X's in place, so the template must be a writable string, and each call
  // gets a folder of its own.
  std::string tmpl = (fs::temp_directory_path() / "corvel-sign-XXXXXX").string();
  fs::path dir = ::mkdtemp(tmpl.data());
  // The unnamed stream closes at the end of this statement, so the content is on disk before
  // minisign reads it.
  std::ofstream(dir / "m", std::ios::binary) << content;
  std::string cmd = "minisign -S -s '" + (key_dir() / (key_name + ".key")).string() + "' -m '" +
                    (dir / "m").string() + "' -x '" + (dir / "m.sig").string() + "'";
  if (legacy) cmd += " -l";
  if (trusted) cmd += " -t '" + *trusted + "'";
  // With no input to read, a prompt meets end of file instead of hanging the test.
  cmd += " </dev/null >/dev/null";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("minisign failed: " + cmd);
  std::string sig = slurp(dir / "m.sig");
  fs::remove_all(dir);
  return sig;
}

}  // namespace corvel::testing
