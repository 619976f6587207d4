/*
 * Checks public key parsing, signature verification and the base64 alphabet check against keys and
 * signatures produced through the signing helpers. Verification tests follow one path: load a key
 * by name, sign content with the matching secret key, confirm the untouched text verifies, then
 * edit one part and expect a refusal. Edits work on a signature text of four lines: untrusted
 * comment, signature, trusted comment, global signature. Binary edits decode a line, change bytes
 * and encode it again, so the result is still well-formed base64.
 */
#include "minisign/minisign.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "signing.hpp"

namespace corvel::minisign {
namespace {
using corvel::testing::minisign_sign;
using corvel::testing::raw_key;
using corvel::testing::slurp;

PublicKey key(const std::string& name) {
  auto k = parse_public_key(raw_key(name));
  EXPECT_TRUE(k) << k.error();
  return *k;
}

std::string base64(std::string_view bytes) {
  // The encoded length macro counts a terminating NUL: 42 bytes give 57, which becomes 56
  // characters once the NUL is popped.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Replaces line `n` (0-based) of a signature text.
std::string with_line(const std::string& sig, int n, const std::string& line) {
  std::string out;
  std::size_t start = 0;
  for (int i = 0; start <= sig.size(); ++i) {
    auto end = sig.find('\n', start);
    if (end == std::string::npos) end = sig.size();
    out += i == n ? line : sig.substr(start, end - start);
    if (end < sig.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// Line `n` must exist: a newline not found gives npos, and adding 1 wraps the search back to
// offset 0.
std::string line_of(const std::string& sig, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) start = sig.find('\n', start) + 1;
  return sig.substr(start, sig.find('\n', start) - start);
}

TEST(MinisignKeys, RawLineFileTextAndFileBase64AgreeWithTheFile) {
  const std::string file = slurp(corvel::testing::key_dir() / "integration.pub");
  auto from_line = parse_public_key(raw_key("integration"));
  auto from_file = parse_public_key(file);
  auto from_b64 = parse_public_key_file_base64(base64(file));
  ASSERT_TRUE(from_line && from_file && from_b64);
  EXPECT_EQ(from_line->key, from_file->key);
  EXPECT_EQ(from_line->key_id, from_b64->key_id);
  EXPECT_EQ(base64(file).size(), 152u);

  for (const char* bad :
       {"", "RW", "not base64 at all!", "untrusted comment: x\n",
        "RWTpwZQdN6X08JdigyP+yl7aSYZqTTM+ix4OURULGLfeXb3p9DoCt+r",  // 55
        "comment without prefix\nRWTpwZQdN6X08JdigyP+yl7aSYZqTTM+ix4OURULGLfeXb3p9DoCt+rk"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_public_key(bad));
  }
  // A key whose algorithm tag is not "Ed".
  std::string bytes(42, 'x');
  // 42 bytes is the right length for a key (2 tag, 8 id, 32 key), so the tag alone causes the
  // refusal.
  EXPECT_FALSE(parse_public_key(base64(bytes)));
}

TEST(MinisignVerify, PrehashedAndLegacySignaturesFromTheTool) {
  const std::string content = "{\"integrations\":[1,2,3]}\n";
  auto k = key("integration");
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string sig = minisign_sign("integration", content, legacy, "trusted text");
    EXPECT_TRUE(verify(k, content, sig));
    std::string changed = content;
    // Flips the low bit, turning the "n" of "integrations" into "o" while the length stays the
    // same.
    changed[3] ^= 1;
    EXPECT_FALSE(verify(k, changed, sig));
    EXPECT_FALSE(verify(k, content + " ", sig));
    EXPECT_FALSE(verify(key("integration-other"), content, sig));
  }
}

TEST(MinisignVerify, RefusesMalformedOrTamperedTexts) {
  const std::string content = "module text";
  auto k = key("integration");
  const std::string sig = minisign_sign("integration", content, false, "comment");
  ASSERT_TRUE(verify(k, content, sig));

  // A signature line carrying another key id (bytes 2..9) but the same signature bytes.
  std::string sig_line = line_of(sig, 1);
  // A decoded signature line is 74 bytes: 2 of algorithm tag, 8 of key id and 64 of signature.
  unsigned char raw[74];
  size_t len = 0;
  ASSERT_EQ(sodium_base642bin(raw, sizeof raw, sig_line.data(), sig_line.size(), nullptr, &len,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  raw[5] ^= 0xFF;
  std::string other_id = base64(std::string_view(reinterpret_cast<char*>(raw), len));
  // A second XOR restores the key id, so the next variant differs from the original only in its
  // tag.
  raw[5] ^= 0xFF;
  raw[1] = 'x';  // unknown algorithm
  std::string bad_alg = base64(std::string_view(reinterpret_cast<char*>(raw), len));

  // "three lines" searches back from before the final newline to drop the whole global signature.
  // The changed trusted comment keeps its prefix and alters only a capital, so the global
  // signature has to catch it. The cut one keeps 40 characters, valid base64 for 30 bytes instead
  // of 64.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"garbage", "hello\nworld\n"},
      {"three lines", sig.substr(0, sig.rfind('\n', sig.size() - 2))},
      {"another key id", with_line(sig, 1, other_id)},
      {"unknown algorithm", with_line(sig, 1, bad_alg)},
      {"changed trusted comment", with_line(sig, 2, "trusted comment: Comment")},
      {"trusted comment without prefix", with_line(sig, 2, "comment")},
      {"untrusted comment without prefix", with_line(sig, 0, "signature")},
      {"signature line not base64", with_line(sig, 1, "!!!!")},
      {"global signature cut", with_line(sig, 3, line_of(sig, 3).substr(0, 40))},
      {"trailing text", sig + "more\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(verify(k, content, text));
  }
  // Only the untrusted comment may change freely; CRLF line ends and trailing blank lines pass.
  EXPECT_TRUE(verify(k, content, with_line(sig, 0, "untrusted comment: anything")));
  std::string crlf;
  for (char c : sig) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verify(k, content, crlf + "\n"));
}

TEST(MinisignBase64, OnlyTheStandardAlphabetWithItsPadding) {
  const std::pair<std::string_view, bool> cases[] = {
      {"QUJD", true},     {"QUI=", true},     {"QQ==", true},   {"ab+/", true},    {"", true},
      {"QUJ\xFF", false}, {"QU\x80/", false}, {"QUJ", false},   {"Q===", false},   {"QQ=A", false},
      {"QUJD=", false},   {"ab-_", false},    {"QU JD", false}, {"QUJD\n", false},
  };
  for (auto [text, ok] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_EQ(is_standard_base64(text), ok);
  }
  // The second argument lists characters to skip, leaving "QUJD" here.
  EXPECT_TRUE(is_standard_base64("QU JD\n", " \n"));
  EXPECT_FALSE(is_standard_base64("QU J\xFF", " "));
}

// The decoder we use reads any byte above 0x7F as "/", so without the alphabet check a signature
// with such a byte in place of a "/" would still verify.
TEST(MinisignVerify, AByteAbove0x7FInPlaceOfASlashIsMalformed) {
  const std::string content = "module text";
  auto k = key("integration");
  std::string sig;
  // The global signature covers the trusted comment, so a new comment gives a new signature;
  // repeating the same one would not. Roughly one in four has no slash, which makes 40 misses in a
  // row negligible.
  for (int i = 0; sig.empty() && i < 40; ++i) {
    std::string s = minisign_sign("integration", content, false, "comment " + std::to_string(i));
    if (line_of(s, 3).find('/') != std::string::npos) sig = s;
  }
  ASSERT_FALSE(sig.empty()) << "no global signature with a '/' in 40 tries";
  std::string global = line_of(sig, 3);
  global[global.find('/')] = '\xFF';
  auto r = verify(k, content, with_line(sig, 3, global));
  ASSERT_FALSE(r);
  // The exact message shows that parsing this line failed, rather than the cryptographic check.
  EXPECT_EQ(r.error(), "malformed signature: global signature");
  EXPECT_TRUE(verify(k, content, sig));
}

}  // namespace
}  // namespace corvel::minisign
