/*
 * Finds embedded assets for request paths and hands them out decompressed with a content type.
 * serve_asset runs the whole path: resolve_asset decodes the path and tries a list of keys,
 * decompress unpacks the entry, and content_type_for judges the key and the unpacked bytes. The
 * entries must be sorted by key, because the lookup is a binary search. Nothing here keeps
 * changing state, so worker threads can serve different requests at once.
 */
#include "shell/assets.hpp"

#include <algorithm>
#include <brotli/decode.h>

namespace shell {
namespace {

bool ends_with(std::string_view s, std::string_view suf) { return s.ends_with(suf); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Copies valid UTF-8 through and turns each invalid sequence into U+FFFD.
std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  // Skips a single byte, so decoding picks up again at the next possible lead byte. The overlong
  // pair C0 80 therefore gives two replacement characters, one for each byte.
  auto bad = [&] {
    out += "\xEF\xBF\xBD";
    ++i;
  };
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      bad();
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
    if (ok && len > 1) {
      // Reject overlong forms, surrogates and values above U+10FFFF.
      unsigned cp = c & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      // The smallest code point that needs each length, indexed by length; anything lower is
      // overlong.
      static constexpr unsigned min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      bad();
      continue;
    }
    out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// Returns an empty view when no signature fits. Input shorter than a signature simply compares
// unequal.
std::string_view sniff(std::string_view b) {
  auto starts = [&](std::string_view sig) { return b.substr(0, sig.size()) == sig; };
  using namespace std::literals;
  // The sv suffix matters for signatures holding a NUL, such as the wasm one, which a plain C
  // string would cut short.
  if (starts("\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts("\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts("ID3"sv)) return "audio/mpeg";
  // An MPEG audio frame starts with eleven set bits. FF FB passes, since FB & E0 is E0; JPEG's FF
  // D8 does not, since D8 & E0 is C0.
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF &&
      (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0)
    return "audio/mpeg";
  if (starts("\0asm"sv)) return "application/wasm";
  if (starts("wOFF"sv) || starts("wOF2"sv)) return "application/font-woff";
  if (starts("\x00\x01\x00\x00"sv) || starts("true"sv)) return "application/font-sfnt";
  return {};
}

}  // namespace

const AssetEntry* AssetSet::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  // lower_bound gives the first key not less than the wanted one, which may be a different key.
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

std::string percent_decode(std::string_view in) {
  std::string raw;
  raw.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // An escape that is cut off or not hexadecimal is copied as it stands: "%41" becomes "A", "%4"
    // and "%zz" stay.
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    raw.push_back(in[i]);
  }
  // Checked after decoding, because escapes can spell bytes that are not UTF-8.
  return sanitize_utf8(raw);
}

// Tries the .svg suffix, then the byte signatures, then the extension table. Extensions match by
// exact case, and an unknown or absent one gives text/html.
std::string content_type_for(std::string_view key, std::string_view bytes) {
  if (ends_with(key, ".svg")) return "image/svg+xml";
  if (auto t = sniff(bytes); !t.empty()) return std::string(t);
  auto dot = key.rfind('.');
  auto slash = key.rfind('/');
  // A dot before the last slash belongs to a directory, so "/v1.2/readme" has no extension.
  std::string_view ext =
      dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)
          ? std::string_view{}
          : key.substr(dot + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr Row table[] = {
      {"css", "text/css"},        {"less", "text/css"},
      {"sass", "text/css"},       {"styl", "text/css"},
      {"csv", "text/csv"},        {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},  {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},       {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},   {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  };
  for (const auto& r : table)
    if (r.ext == ext) return std::string(r.type);
  return "text/html";
}

std::expected<std::string, std::string> decompress(const AssetEntry& e) {
  std::string out(e.size, '\0');
  if (e.size == 0) return out;
  size_t out_size = e.size;
  // out_size goes in as the buffer's capacity and comes back as the bytes written. A stream that
  // ends early can still report success, hence the size comparison below.
  auto rc = BrotliDecoderDecompress(e.compressed_size, e.data, &out_size,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != e.size)
    return std::unexpected("corrupt asset: " + std::string(e.key));
  return out;
}

// For "/about/" this tries "/about", "/about.html", "/about/index.html" and last "/index.html".
// Unknown paths thus land on the index page, and the error appears only when the set has no
// "/index.html".
std::expected<const AssetEntry*, std::string> resolve_asset(const AssetSet& set,
                                                            std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string p = percent_decode(path);
  if (p.empty())
    p = "index.html";
  else if (p.front() == '/')
    p.erase(0, 1);
  const std::string base = "/" + p;
  for (const std::string& key : {base, base + ".html", base + "/index.html", std::string("/index.html")})
    if (const AssetEntry* e = set.find(key)) return e;
  return std::unexpected("asset not found: " + p);
}

std::expected<ServedAsset, std::string> serve_asset(const AssetSet& set, std::string_view path) {
  auto hit = resolve_asset(set, path);
  if (!hit) return std::unexpected(hit.error());
  auto bytes = decompress(**hit);
  if (!bytes) return std::unexpected(bytes.error());
  ServedAsset out;
  out.key = std::string((*hit)->key);
  // Typed by the key that was found, not the path asked for: "/about" answered by "/about.html" is
  // HTML. This must come before the bytes are moved out.
  out.content_type = content_type_for(out.key, *bytes);
  out.bytes = std::move(*bytes);
  return out;
}

}  // namespace shell
