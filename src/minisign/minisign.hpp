#pragma once
// Minisign signature checks (Ed25519, legacy and BLAKE2b-512 prehashed forms).
#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace corvel::minisign {

struct PublicKey {
  std::array<unsigned char, 2> algorithm;  // "Ed" as stored in key files
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, 32> key;
};

// Standard base64: A-Z, a-z, 0-9, "+" and "/", then at most two "=" closing a group of four;
// bytes in `skip` may stand anywhere and are not counted. (libsodium's decoder would read any
// byte above 0x7F as "/", so this is checked before decoding.)
bool is_standard_base64(std::string_view text, std::string_view skip = {});

// From the 56-character base64 of the raw key ("RW..."), or from the text of a public-key
// file (an optional "untrusted comment:" line followed by that key line).
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);

// From the base64 of a whole public-key file (152 characters).
std::expected<PublicKey, std::string> parse_public_key_file_base64(std::string_view b64);

// Checks a signature file's text (untrusted comment, signature line, trusted comment,
// global signature) over `content`. Accepts "Ed" (legacy) and "ED" (prehashed) signatures,
// requires the key id to match and the global signature to cover the trusted comment.
std::expected<void, std::string> verify(const PublicKey& key, std::string_view content,
                                        std::string_view signature_text);

}  // namespace corvel::minisign
