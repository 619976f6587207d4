/*
 * Fetches a signed release manifest, downloads the package it offers, verifies it, and can put the
 * bytes in place and restart. SelfUpdater::build validates the endpoint, key and running version,
 * which check then relies on. check turns the manifest into an Update, and download needs that
 * whole: the url to fetch, the signature to verify and the version the signed comment must name.
 * Both requests run through one blocking fetch, which shares a Transfer with the libcurl
 * callbacks. replace_file and exec_restart check no signature, so they belong after a successful
 * download.
 */
#include "updater/self_update.hpp"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "integrations/strict_json.hpp"
#include "shell/fs.hpp"
#include "shell/try.hpp"

namespace corvel::updater {
namespace {

// Key looked up under "platforms" in the manifest. check fills the endpoint's placeholders from
// its own literals, so another platform means changing both places.
constexpr std::string_view kPlatform = "linux-x86_64";
// A manifest names a version, its notes and a few packages; it is read whole before any check.
constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;
// Passed to the JSON reader. The fields check reads lie inside three nested objects: the root,
// "platforms" and the package entry.
constexpr std::size_t kMaxManifestDepth = 32;
constexpr std::string_view kManifestFailure =
    "Could not fetch a valid release JSON from the remote";

// Requests may start on several threads; call_once makes the others wait until the global setup
// has finished.
void curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The search resumes after the inserted text, so a replacement containing `from` is not expanded
// again. `from` must not be empty, or the loop would not end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// A variable set to an empty string counts as unset, so the callers' fallbacks still apply.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

const char* env_either(const char* upper, const char* lower) {
  const char* v = env(upper);
  return v ? v : env(lower);
}

// Picks the largest unit that divides the size exactly, so nothing is rounded: 1572864 bytes gives
// "1536 KiB", not "1 MiB".
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024;
  if (bytes % (kKiB * kKiB * kKiB) == 0)
    return std::to_string(bytes / (kKiB * kKiB * kKiB)) + " GiB";
  if (bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  if (bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Line breaks and blanks inside the text are skipped; other stray characters make the whole text
// invalid.
std::optional<std::string> decode_base64(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\r\n";
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0 || !minisign::is_standard_base64(text, kSpaces)) return std::nullopt;
  // Three bytes for every four characters, plus three for an incomplete last group. Skipped blanks
  // only make the result shorter, and the resize below trims it.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character it can't decode and may still
  // report success, hence the comparison with the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), kSpaces.data(), &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// One GET over HTTPS into memory.
struct Transfer {
  // 0 means no limit.
  std::uint64_t cap = 0;
  const ChunkFn* on_chunk = nullptr;
  const CancelFlag* cancel = nullptr;
  CURL* handle = nullptr;
  std::string body;
  std::optional<std::uint64_t> total;
  // Set at the first body data. fetch uses it to tell whether on_data has already read the status.
  bool started = false;
  long status = 0;
  // Tells a stop at the cap from other write errors, which look the same in libcurl's result code.
  bool too_large = false;
};

enum class Failure { none, network, status, too_large, cancelled };

struct Outcome {
  Failure failure = Failure::none;
  std::string detail;
  long status = 0;
  // Filled only when failure is none; a partial body is dropped.
  std::string body;
};

bool status_ok(long status) {
  return status >= 200 && status <= 299;
}

// libcurl's write callback. Returning anything but `len` aborts the transfer, and fetch works out
// the reason from the fields set here.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  if (!t.started) {
    t.started = true;
    // The headers are complete before the first body data arrives, so status and length can be
    // read now.
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &t.status);
    if (!status_ok(t.status)) return CURL_WRITEFUNC_ERROR;  // an error page is no package
    curl_off_t announced = -1;
    curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // The length is -1 when the server announces none; `total` then stays empty.
    if (announced >= 0) t.total = static_cast<std::uint64_t>(announced);
    // An announced size over the cap is refused before memory is reserved for it.
    if (t.cap && t.total && *t.total > t.cap) {
      t.too_large = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (t.total) t.body.reserve(static_cast<std::size_t>(*t.total));
  }
  // Counts the real bytes too, since the length may be unannounced. With a cap of 100 and 90 bytes
  // held, a piece of 20 stops the transfer before it is stored; a body of exactly 100 passes.
  if (t.cap && t.body.size() + len > t.cap) {
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.body.append(data, len);
  if (t.on_chunk && *t.on_chunk) (*t.on_chunk)(len, t.total);
  return len;
}

// A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK. libcurl also calls this
// while no data arrives, so a stalled request can still be cancelled.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  return t.cancel && *t.cancel && (*t.cancel)->load() ? 1 : 0;
}

// The first path that is a regular file wins; stat follows links, so a link to a bundle counts. On
// null the caller leaves libcurl's own setting alone.
const char* system_ca_bundle() {
  static constexpr const char* kBundles[] = {"/etc/ssl/certs/ca-certificates.crt",
                                             "/etc/pki/tls/certs/ca-bundle.crt",
                                             "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"};
  for (const char* path : kBundles) {
    struct stat st {};
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return nullptr;
}

#ifdef CORVEL_TEST_HOOKS
struct TestTrust {
  std::mutex mutex;
  std::string origin, pem;
};
TestTrust& test_trust() {
  static TestTrust t;
  return t;
}

void apply_test_trust(CURL* h, std::string_view url) {
  auto& t = test_trust();
  std::lock_guard lock(t.mutex);
  if (t.origin.empty() || !url.starts_with(t.origin)) return;
  const std::string_view rest = url.substr(t.origin.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return;
  // libcurl takes a copy, because `pem` may be replaced once the lock is released.
  curl_blob blob{t.pem.data(), t.pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
}
#endif

void apply_tls_and_proxy(CURL* h) {
  // Only HTTPS, also after redirects; certificates are checked (libcurl's default).
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Either variable replaces the bundle search below.
  const char* file = env("SSL_CERT_FILE");
  const char* dir = env("SSL_CERT_DIR");
  if (file) curl_easy_setopt(h, CURLOPT_CAINFO, file);
  if (dir) curl_easy_setopt(h, CURLOPT_CAPATH, dir);
  // The AppImage's own libcurl looks where the build machine keeps its certificates; other
  // systems keep them elsewhere.
  if (!file && !dir) {
    if (const char* bundle = system_ca_bundle()) curl_easy_setopt(h, CURLOPT_CAINFO, bundle);
  }
  // Under CGI (REQUEST_METHOD set) the proxy variables may come from a request header.
  const char* proxy = nullptr;
  const char* no_proxy = nullptr;
  if (!env("REQUEST_METHOD")) {
    // The HTTPS setting goes before the general one, and within each pair the upper-case name goes
    // first.
    proxy = env_either("HTTPS_PROXY", "https_proxy");
    if (!proxy) proxy = env_either("ALL_PROXY", "all_proxy");
    no_proxy = env_either("NO_PROXY", "no_proxy");
  }
  curl_easy_setopt(h, CURLOPT_PROXY, proxy ? proxy : "");  // "" also stops libcurl's own lookup
  if (no_proxy) curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy);
}

// Blocks until the transfer ends. The timeout covers the whole request, and without one only the
// cancel flag or an error cuts it short.
Outcome fetch(const std::string& url, std::optional<std::chrono::milliseconds> timeout,
              std::uint64_t cap, const ChunkFn* on_chunk, const CancelFlag& cancel) {
  curl_ready();
  Outcome out;
  CURL* h = curl_easy_init();
  if (!h) return {Failure::network, "could not start a request", 0, {}};
  // The callbacks get a pointer to this local, which works because they run only inside
  // curl_easy_perform.
  Transfer t;
  t.cap = cap;
  t.on_chunk = on_chunk;
  t.cancel = &cancel;
  t.handle = h;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "corvel-updater");
  if (timeout) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout->count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  // The progress callback is off by default; without this line the cancel flag would go unread.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  apply_tls_and_proxy(h);
#ifdef CORVEL_TEST_HOOKS
  apply_test_trust(h, url);
#endif

  const CURLcode rc = curl_easy_perform(h);
  // An answer without a body never reaches on_data, so its status is read here, before the handle
  // is freed. It stays 0 when no answer came.
  if (!t.started) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.status);
  curl_easy_cleanup(h);

  out.status = t.status;
  // The order matters. on_data's own stops reach `rc` as a write error, so the size and status
  // cases go first: a 404 with an error page is reported as status 404, not as a network failure.
  if (t.too_large) {
    out.failure = Failure::too_large;
  } else if (t.started && !status_ok(t.status)) {
    out.failure = Failure::status;
  } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
    out.failure = Failure::cancelled;
    out.detail = "the request was cancelled";
  } else if (rc != CURLE_OK) {
    out.failure = Failure::network;
    out.detail = *errbuf ? errbuf : curl_easy_strerror(rc);
  } else if (!status_ok(t.status)) {
    // The bodyless case, such as a 404 with no content, where `rc` is CURLE_OK.
    out.failure = Failure::status;
  }
  if (out.failure == Failure::status) {
    out.detail = "the server answered with status " + std::to_string(t.status);
  }
  if (out.failure == Failure::none) out.body = std::move(t.body);
  return out;
}

std::string too_large_text(std::uint64_t cap) {
  return "The update package is larger than the " + size_text(cap) + " limit.";
}

// The "version:<semver>" item of a minisign trusted comment, if any.
std::optional<std::string_view> signed_version(std::string_view signature_text) {
  constexpr std::string_view kTrusted = "\ntrusted comment: ";  // not "untrusted comment: "
  auto at = signature_text.find(kTrusted);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view comment = signature_text.substr(at + kTrusted.size());
  // The comment ends at its line's end, so later lines can't supply an item.
  comment = comment.substr(0, comment.find_first_of("\r\n"));
  while (!comment.empty()) {
    const auto sp = comment.find_first_of(" \t");
    const std::string_view item = comment.substr(0, sp);
    // The first such item wins: "timestamp:5 version:1.4.0" gives "1.4.0". The result points into
    // signature_text and must not outlive it.
    if (item.starts_with("version:")) return item.substr(8);
    if (sp == std::string_view::npos) break;
    comment.remove_prefix(sp + 1);
  }
  return std::nullopt;
}

// Refuses leading zeros ("0" passes, "01" does not), trailing characters, signs and values beyond
// 64 bits, which from_chars reports as an error.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// An empty identifier fails, which is what rejects "1.0.0-" and "1.0.0-a..b".
bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
  }
  return true;
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// Cuts from the right: "1.2.3-rc.1+b-7" loses "+b-7" first, then yields pre {"rc", "1"}, then 1, 2
// and 3. The build part has to go first because it may contain a dash. It is checked but not kept.
std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    text = text.substr(0, plus);
    while (true) {
      const auto dot = build.find('.');
      if (!is_identifier(build.substr(0, dot))) return std::nullopt;
      if (dot == std::string_view::npos) break;
      build.remove_prefix(dot + 1);
    }
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    std::string_view pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    while (true) {
      const auto dot = pre.find('.');
      const std::string_view id = pre.substr(0, dot);
      // compare relies on numeric identifiers having no leading zeros.
      if (!is_identifier(id) || (all_digits(id) && id.size() > 1 && id[0] == '0')) {
        return std::nullopt;
      }
      v.pre.emplace_back(id);
      if (dot == std::string_view::npos) break;
      pre.remove_prefix(dot + 1);
    }
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    if (!parse_number(text.substr(0, dot), *parts[i])) return std::nullopt;
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return v;
}

int compare(const SemVer& a, const SemVer& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A pre-release ranks below its release.
  if (a.pre.empty() || b.pre.empty()) return cmp(a.pre.empty(), b.pre.empty());
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    const bool nx = all_digits(x), ny = all_digits(y);
    if (nx && ny) {
      if (int c = cmp(x.size(), y.size())) return c;  // no leading zeros: longer is larger
      // Digits of equal length sort as text just as they do as numbers. So rc.2 comes before rc.10
      // by length, and rc.10 before rc.11 here.
      if (int c = cmp(x, y)) return c;
    } else if (nx != ny) {
      return nx ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    } else if (int c = cmp(x, y)) {
      return c;
    }
  }
  // All shared identifiers are equal, so the longer list ranks higher: alpha comes before alpha.1.
  return cmp(a.pre.size(), b.pre.size());
}

std::expected<SelfUpdater, std::string> SelfUpdater::build(
    SelfUpdateConfig config, std::optional<std::chrono::milliseconds> request_timeout) {
  if (config.endpoint.empty()) return std::unexpected("Updater does not have any endpoints set.");
  auto key = minisign::parse_public_key_file_base64(config.pubkey);
  if (!key) return std::unexpected("The update public key is not valid: " + key.error());
  // check dereferences this parse without testing it, so an unparsable version has to be refused
  // here.
  if (!parse_semver(config.current_version)) {
    return std::unexpected("The running version is not a semantic version: " +
                           config.current_version);
  }
  return SelfUpdater(std::move(config), *key, request_timeout);
}

std::expected<std::optional<Update>, std::string> SelfUpdater::check(
    const CancelFlag& cancel) const {
  const std::string url =
      replace_all(replace_all(config_.endpoint, "{{target}}", "linux"), "{{arch}}", "x86_64");
  Outcome got = fetch(url, timeout_, kMaxManifestBytes, nullptr, cancel);
  auto fail = [](std::string_view why) {
    return std::unexpected(std::string(kManifestFailure) + ": " + std::string(why));
  };
  // fetch gives no detail text for this case.
  if (got.failure == Failure::too_large) return fail("the release JSON is too large");
  if (got.failure != Failure::none) return fail(got.detail);

  const auto read = integrations::json_reader::read_json(got.body, kMaxManifestDepth);
  if (!read || !read->is_object()) return fail("the answer is not JSON");
  const nlohmann::json& manifest = *read;
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return fail("no version");
  const std::string offered = version->get<std::string>();
  const auto offered_v = parse_semver(offered);
  if (!offered_v) return fail("the version is not a semantic version: " + offered);
  // Equal and older versions end here, as do those differing only in build metadata. The package
  // entry is not looked at yet, so a manifest without this platform is an error only when it
  // offers something newer.
  if (compare(*offered_v, *parse_semver(config_.current_version)) <= 0) {
    return std::optional<Update>{};
  }

  Update update;
  update.current_version = config_.current_version;
  update.version = offered;
  // Missing or null notes are allowed; another type fails the check.
  if (auto n = manifest.find("notes"); n != manifest.end() && !n->is_null()) {
    if (!n->is_string()) return fail("the notes are not text");
    update.notes = n->get<std::string>();
  }
  const auto platforms = manifest.find("platforms");
  // Presence is tested before indexing, because operator[] on a const JSON object requires the key
  // to exist.
  if (platforms == manifest.end() || !platforms->is_object() || !platforms->contains(kPlatform) ||
      !(*platforms)[kPlatform].is_object()) {
    return fail("no package for " + std::string(kPlatform));
  }
  const auto& entry = (*platforms)[kPlatform];
  if (!entry.contains("url") || !entry["url"].is_string() || !entry.contains("signature") ||
      !entry["signature"].is_string()) {
    return fail("the package entry needs a url and a signature");
  }
  update.url = entry["url"].get<std::string>();
  // The manifest carries the signature file as base64; Update holds the decoded text, as verify
  // and signed_version read it.
  auto signature = decode_base64(entry["signature"].get<std::string>());
  if (!signature) return fail("the signature is not base64");
  update.signature = std::move(*signature);
  return std::optional<Update>(std::move(update));
}

std::expected<std::string, std::string> SelfUpdater::download(
    const Update& update, const ChunkFn& on_chunk, const std::function<void()>& on_finish,
    const CancelFlag& cancel) const {
  Outcome got = fetch(update.url, timeout_, config_.max_package_bytes, &on_chunk, cancel);
  if (got.failure == Failure::too_large) {
    return std::unexpected(too_large_text(config_.max_package_bytes));
  }
  if (got.failure != Failure::none) {
    return std::unexpected("Failed to download the update package: " + got.detail);
  }
  // Marks the end of the transfer only: the signature is still unchecked, and download can fail
  // after this call.
  if (on_finish) on_finish();
  if (auto ok = minisign::verify(key_, got.body, update.signature); !ok) {
    return std::unexpected("The update package's signature is not valid: " + ok.error());
  }
  // The signed trusted comment names the version, so an older signed package can't be
  // offered as a newer one.
  if (signed_version(update.signature) != std::string_view(update.version)) {
    return std::unexpected("The update package is not signed for version " + update.version + ".");
  }
  // `body` is a member, so without the move the whole package would be copied.
  return std::move(got.body);
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes) {
  // stat follows links, so the type and mode are those of the file behind a link.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(path.string() + " is not a regular file");
  SHELL_TRY(shell::write_file_atomic(path, bytes, st.st_mode & 07777));
  // The rename is durable only once the folder is synced.
  std::error_code ec;
  // Resolves links so that the folder synced is the one holding the real file; if that fails, the
  // given path is used.
  auto target = std::filesystem::canonical(path, ec);
  const auto dir = (ec ? path : target).parent_path();
  // A bare file name has an empty parent, which stands for the current folder. The sync is best
  // effort, as the new contents are already in place.
  if (int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return {};
}

std::expected<void, std::string> exec_restart(const std::filesystem::path& path) {
  // Sockets and files the running program holds (listeners among them) must not live on
  // in the new program.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    // Taken when the kernel lacks close_range or its flag: each open descriptor is marked one by
    // one.
    if (DIR* d = ::opendir("/proc/self/fd")) {
      const int own = ::dirfd(d);
      while (dirent* e = ::readdir(d)) {
        // The entries "." and ".." give 0 and fall out with the standard streams.
        const int fd = std::atoi(e->d_name);
        if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      ::closedir(d);
    }
  }
  // argv points into this string, so it has to live until execv.
  const std::string file = path.string();
  char* argv[] = {const_cast<char*>(file.c_str()), nullptr};
  ::execv(file.c_str(), argv);
  // Reached only when execv failed. Close-on-exec acts only on a successful exec, so the program
  // goes on with its descriptors still open.
  return std::unexpected(std::string("Couldn't restart: ") + std::strerror(errno));
}

#ifdef CORVEL_TEST_HOOKS
// Holds one pair; a later call replaces it. Both strings change under the lock, so a request can't
// see a new origin with an old certificate.
void trust_certificate_for(std::string origin, std::string pem) {
  auto& t = test_trust();
  std::lock_guard lock(t.mutex);
  t.origin = std::move(origin);
  t.pem = std::move(pem);
}
#endif

}  // namespace corvel::updater
