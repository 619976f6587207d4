#pragma once
// The embedded asset set and the page resolver.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct AssetEntry {
  std::string_view key;        // absolute path inside the built folder, e.g. "/index.html"
  const std::uint8_t* data;    // brotli-compressed bytes
  std::size_t compressed_size;
  std::size_t size;            // decompressed size
};

// A read-only table sorted by key.
class AssetSet {
 public:
  AssetSet() = default;
  explicit AssetSet(std::span<const AssetEntry> entries) : entries_(entries) {}
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

struct ServedAsset {
  std::string key;
  std::string bytes;
  std::string content_type;
};

// Applies the request-path rules (trailing slash, percent-decoding, extension and
// index fallbacks, the single-page fallback) and decompresses the hit.
std::expected<ServedAsset, std::string> serve_asset(const AssetSet& set, std::string_view path);

// The resolution alone: the key a path maps to, or the "asset not found" error.
std::expected<const AssetEntry*, std::string> resolve_asset(const AssetSet& set,
                                                            std::string_view path);

std::string content_type_for(std::string_view key, std::string_view bytes);
std::expected<std::string, std::string> decompress(const AssetEntry& entry);

// Percent-decodes; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode(std::string_view in);

}  // namespace shell
