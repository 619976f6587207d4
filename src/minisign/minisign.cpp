/*
 * Parses Ed25519 public keys and checks signature texts against them. Text is cut into string_view
 * lines, each base64 line is screened by is_standard_base64 and decoded into an owned buffer, and
 * fixed byte offsets then pick out the algorithm, key id and key or signature. verify works in two
 * stages: the first signature covers the content, the second covers the first signature plus the
 * trusted comment. Every failure comes back as an error string, and the first failing check ends
 * the call.
 */
#include "minisign/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace corvel::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
// The signature line holds 2 algorithm bytes, 8 key id bytes and 64 signature bytes, 74 in all,
// which encode as 100 characters with one "=".
constexpr std::size_t kSignatureLineBytes = 2 + 8 + kSignatureBytes;

// sodium_init returns 0 on first success, 1 when already initialised and a negative value on
// failure, hence the >= 0. The static keeps the first answer, so a failed initialisation is not
// tried again.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Strict standard base64 (with padding); nothing else may be in the text.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  // is_standard_base64 accepts an empty text, so emptiness is refused separately here.
  if (!sodium_ready() || text.empty() || !is_standard_base64(text)) return std::nullopt;
  // Four characters give at most three bytes, so this is an upper bound with three bytes to spare;
  // the real length arrives in len and the buffer is cut to it below.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder reports where it stopped instead of failing on leftover
  // text, so end must also be compared with the end of the input.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// Splits into lines on '\n', dropping one trailing '\r' from each.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a newline, nl is npos and substr takes the whole rest. A final newline adds no empty
    // line: "a\n" gives one line, while "a\n\nb" gives three.
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::expected<PublicKey, std::string> parse_key_line(std::string_view line) {
  auto bytes = decode_base64(trim(line));
  // The exact size must be established before the copies, which read fixed offsets up to byte 42.
  if (!bytes || bytes->size() != kKeyBytes) return std::unexpected("malformed public key");
  PublicKey key{};
  std::copy_n(bytes->begin(), 2, key.algorithm.begin());
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  if (key.algorithm[0] != 'E' || key.algorithm[1] != 'd') {
    return std::unexpected("unsupported public key algorithm");
  }
  return key;
}

}  // namespace

// Padding counts as symbols too: "QQ==" has four symbols, two of them padding, and passes, while
// "QQ=" has three and fails. An empty text passes.
bool is_standard_base64(std::string_view text, std::string_view skip) {
  std::size_t symbols = 0, padding = 0;
  for (const char c : text) {
    if (skip.find(c) != std::string_view::npos) continue;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      ++padding;
    } else if (!letter || padding > 0) {
      return false;  // outside the alphabet, or data after the padding
    }
    ++symbols;
  }
  return padding <= 2 && symbols % 4 == 0;
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  text = trim(text);
  // Trimming has already removed a final newline, so any newline left means the file form with a
  // comment line.
  if (text.find('\n') == std::string_view::npos) return parse_key_line(text);
  auto lines = split_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected("malformed public key file");
  }
  return parse_key_line(lines[1]);
}

std::expected<PublicKey, std::string> parse_public_key_file_base64(std::string_view b64) {
  auto bytes = decode_base64(trim(b64));
  if (!bytes) return std::unexpected("public key file is not base64");
  // The view points into bytes, which lives until the return is done; the resulting PublicKey
  // holds copies in its own arrays.
  return parse_public_key(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::expected<void, std::string> verify(const PublicKey& key, std::string_view content,
                                        std::string_view signature_text) {
  if (!sodium_ready()) return std::unexpected("crypto library unavailable");
  // The lines are views into signature_text. The count is tested before the all_of, because
  // begin() + 4 is valid only with at least four lines.
  auto lines = split_lines(signature_text);
  // Anything after the four lines must be blank.
  if (lines.size() < 4 ||
      !std::all_of(lines.begin() + 4, lines.end(), [](auto l) { return trim(l).empty(); })) {
    return std::unexpected("malformed signature");
  }
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected("malformed signature: untrusted comment");
  }
  auto sig = decode_base64(trim(lines[1]));
  if (!sig || sig->size() != kSignatureLineBytes) {
    return std::unexpected("malformed signature: signature line");
  }
  if (!lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected("malformed signature: trusted comment");
  }
  // The comment is not trimmed, because the global signature covers its exact bytes: a trailing
  // space counts, and only the line's "\r" has been dropped.
  auto trusted = lines[2].substr(kTrustedPrefix.size());
  auto global = decode_base64(trim(lines[3]));
  if (!global || global->size() != kSignatureBytes) {
    return std::unexpected("malformed signature: global signature");
  }

  const unsigned char* algorithm = sig->data();
  const unsigned char* key_id = sig->data() + 2;
  const unsigned char* signature = sig->data() + 10;
  bool prehashed;
  // The case of the second letter selects the form: "ED" signs a digest of the content, "Ed" the
  // content itself. A key is marked "Ed" for both.
  if (algorithm[0] == 'E' && algorithm[1] == 'D') {
    prehashed = true;
  } else if (algorithm[0] == 'E' && algorithm[1] == 'd') {
    prehashed = false;
  } else {
    return std::unexpected("unsupported signature algorithm");
  }
  // Comparing ids first lets a wrong key be reported as such rather than as a failed signature.
  if (std::memcmp(key_id, key.key_id.data(), key.key_id.size()) != 0) {
    return std::unexpected("signature was made by another key");
  }

  int ok;
  if (prehashed) {
    // The digest length is part of what was signed, so the hash must be unkeyed and of this full
    // 64-byte size.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                       nullptr, 0);
    ok = crypto_sign_verify_detached(signature, digest, sizeof digest, key.key.data());
  } else {
    ok = crypto_sign_verify_detached(signature,
                                     reinterpret_cast<const unsigned char*>(content.data()),
                                     content.size(), key.key.data());
  }
  if (ok != 0) return std::unexpected("signature verification failed");

  // The second signed message is the 64 raw signature bytes followed directly by the comment text;
  // the algorithm and key id bytes are left out.
  std::vector<unsigned char> covered(signature, signature + kSignatureBytes);
  covered.insert(covered.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(), key.key.data()) !=
      0) {
    return std::unexpected("trusted comment verification failed");
  }
  return {};
}

}  // namespace corvel::minisign
