// plugin:http|...: fetches for the pages, on the main loop through libsoup. Every address, the
// first and each redirect target, is checked against the scopes handed with the call; cookies
// persist in ".cookies" in the cache folder.
#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "addons.hpp"
#include "scope/scope.hpp"
#include "shell/fs.hpp"

namespace shell {
namespace {

// Used when the call gives no maxRedirections.
constexpr int kMaxRedirects = 20;
// A browser's whole jar is well under a MiB.
constexpr std::size_t kMaxCookieFileBytes = 16 * 1024 * 1024;

// One request through its life: fetch() stores it, fetch_send() sends it, and fetch_read_body()
// hands out the body and removes it. The cancellable is set while the request is under way and
// cleared once it has ended.
struct Fetch {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Permission scopes;
  GCancellable* cancel = nullptr;
  int redirects_left = kMaxRedirects;
  // The answer, once sent.
  std::string response_body;
};

std::string refused(const std::string& url) {
  return "url not allowed on the configured scope: " + url;
}

class HttpAddon final : public Addon {
 public:
  std::string_view name() const override { return "http"; }

  // The session exists even when the cache folder does not. Requests then work without the cookie
  // jar.
  void setup(App& app) override {
    session_ = soup_session_new();
    auto dir = private_dir(DirKind::cache, app.context().identifier);
    if (!dir) {
      std::fprintf(stderr, "[Shell] No cache folder for the cookie jar: %s\n", dir.error().c_str());
      return;
    }
    const std::string path = (*dir / ".cookies").string();
    // Created before the jar opens it, so it is never readable by others; O_NONBLOCK, so a pipe
    // at the name cannot hold the start.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The mode given to open applies only to a new file, so a file that already existed with
      // wider rights is narrowed here.
      fchmod(fd, 0600);
      ::close(fd);
    }
    // The jar reads the file itself, without bounds: it gets only a file our reader accepts.
    g_autoptr(SoupCookieJar) jar = nullptr;
    // Only the success of the read counts; the content is dropped. If the file is refused, a jar
    // in memory takes its place and the session still has cookies.
    if (auto readable = read_file(path, kMaxCookieFileBytes); readable) {
      jar = soup_cookie_jar_text_new(path.c_str(), FALSE);
    } else {
      std::fprintf(stderr, "[Shell] Cookies kept in memory only: %s\n", readable.error().c_str());
      jar = soup_cookie_jar_new();
    }
    soup_session_add_feature(session_, SOUP_SESSION_FEATURE(jar));
  }

  void on_exit(App&) override {
    if (session_) soup_session_abort(session_);
  }

  std::span<const Command> commands() const override;

  // Only checks and stores the request, then answers its id; nothing goes over the network until
  // fetch_send(). The settings may sit under "clientConfig" or directly in the arguments.
  void fetch(const Call& c) {
    const ArgReader cfg =
        c.args.json().contains("clientConfig") ? c.args.object("clientConfig") : c.args;
    auto url = cfg.get<std::string>("url");
    if (!url) return c.reject(cfg.missing("url"));
    if (!url_in_scope(c.scopes, *url)) return c.reject(refused(*url));
    Fetch f;
    f.url = *url;
    f.method = cfg.get<std::string>("method").value_or("GET");
    const Json& json = cfg.json();
    if (auto h = json.find("headers"); h != json.end() && h->is_array())
      for (const auto& kv : *h)
        if (kv.is_array() && kv.size() == 2 && kv[0].is_string() && kv[1].is_string())
          f.headers.emplace_back(kv[0].get<std::string>(), kv[1].get<std::string>());
    if (auto d = json.find("data"); d != json.end() && d->is_array())
      for (const auto& b : *d)
        f.body.push_back(char(b.is_number_unsigned() ? b.get<unsigned>() : 0));
    // A negative value counts as 0, which makes the first redirect fail.
    if (auto m = cfg.get<double>("maxRedirections")) f.redirects_left = std::max(0, int(*m));
    // Kept with the request, because redirect targets are checked long after this call has been
    // answered.
    f.scopes = c.scopes;
    const int rid = next_rid_++;
    fetches_[rid] = std::move(f);
    c.resolve(rid);
  }

  // Only signals the cancellable. The pending fetch_send call is rejected later, when on_done sees
  // the failure and fail() removes the entry. An id that is unknown or not being sent resolves
  // with null too.
  void fetch_cancel(const Call& c) {
    auto rid = c.args.get<double>("rid");
    if (!rid) return c.reject(c.args.missing("rid"));
    if (auto it = fetches_.find(int(*rid)); it != fetches_.end() && it->second.cancel)
      g_cancellable_cancel(it->second.cancel);
    c.resolve(nullptr);
  }

  // The body can be read once: the entry is erased after its bytes have been copied into the JSON
  // array.
  void fetch_read_body(const Call& c) {
    auto it = entry(c);
    // entry() has already rejected the call, so a second answer must not be given here.
    if (it == fetches_.end()) return;
    OrderedJson bytes = OrderedJson::array();
    for (unsigned char b : it->second.response_body) bytes.push_back(b);
    fetches_.erase(it);
    c.resolve(bytes);
  }

  void fetch_send(const Call& c) {
    auto it = entry(c);
    if (it == fetches_.end()) return;
    if (!session_) return c.reject("the HTTP client is not set up");
    // One cancellable serves the whole redirect chain, so fetch_cancel reaches whichever hop is
    // running.
    it->second.cancel = g_cancellable_new();
    send(it->first, c.responder);
  }

 private:
  // The request of the call's `rid`, or the end with the call answered.
  std::map<int, Fetch>::iterator entry(const Call& c) {
    auto rid = c.args.get<double>("rid");
    if (!rid) {
      c.reject(c.args.missing("rid"));
      return fetches_.end();
    }
    auto it = fetches_.find(int(*rid));
    if (it == fetches_.end()) c.reject("no request with the id " + std::to_string(int(*rid)));
    return it;
  }

  // Carries the state of one hop to on_done, which takes ownership of it. It also holds the
  // message reference that soup_message_new returned.
  struct Pending {
    HttpAddon* self;
    int rid;
    Responder responder;
    SoupMessage* msg;
  };

  // A request that ended without an answer has no body to read: its entry goes at once.
  void fail(int rid, const Responder& r, const std::string& error) {
    if (auto it = fetches_.find(rid); it != fetches_.end()) {
      if (it->second.cancel) g_clear_object(&it->second.cancel);
      fetches_.erase(it);
    }
    r.reject(error);
  }

  // Sends the stored request as it now stands. fetch_send() calls it for the first address and
  // on_done() for each redirect, after updating the entry.
  void send(int rid, Responder r) {
    Fetch& f = fetches_.at(rid);
    SoupMessage* msg = soup_message_new(f.method.c_str(), f.url.c_str());
    if (!msg) return fail(rid, r, "invalid url: " + f.url);
    // Without this flag libsoup would follow redirects by itself, and their targets would never
    // meet the scope check in on_done.
    soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* h = soup_message_get_request_headers(msg);
    for (const auto& [k, v] : f.headers) soup_message_headers_append(h, k.c_str(), v.c_str());
    if (!f.body.empty()) {
      // g_bytes_new copies the data, so the body stays in the entry for a redirect that repeats
      // it, such as a 307.
      g_autoptr(GBytes) b = g_bytes_new(f.body.data(), f.body.size());
      soup_message_set_request_body_from_bytes(msg, nullptr, b);
    }
    auto* p = new Pending{this, rid, std::move(r), msg};
    soup_session_send_and_read_async(session_, msg, G_PRIORITY_DEFAULT, f.cancel, on_done, p);
  }

  // Ends one hop in one of three ways: a failure removes the entry, a permitted redirect sends it
  // again, and any other status becomes the answer.
  static void on_done(GObject* source, GAsyncResult* res, gpointer data) {
    std::unique_ptr<Pending> p(static_cast<Pending*>(data));
    g_autoptr(SoupMessage) msg = p->msg;
    g_autoptr(GError) err = nullptr;
    g_autoptr(GBytes) bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), res, &err);
    // Looked up again by id, because fetch_read_body may have removed the entry while the request
    // was under way.
    auto it = p->self->fetches_.find(p->rid);
    if (!bytes || it == p->self->fetches_.end())
      return p->self->fail(p->rid, p->responder, err ? err->message : "the request was cancelled");
    Fetch& f = it->second;
    const guint status = soup_message_get_status(msg);
    SoupMessageHeaders* rh = soup_message_get_response_headers(msg);
    const char* location = soup_message_headers_get_one(rh, "Location");
    if (SOUP_STATUS_IS_REDIRECTION(status) && location) {
      // Location may be relative: "/b" takes its scheme and host from the address just fetched. If
      // it cannot be resolved, the raw text goes through the scope check instead.
      g_autoptr(GUri) next =
          g_uri_parse_relative(soup_message_get_uri(msg), location,
                               static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
      std::string target = location;
      if (next) {
        g_autofree char* text = g_uri_to_string(next);
        target = text;
      }
      // Must come before the entry is changed or sent, so a target out of scope is never
      // contacted.
      if (!url_in_scope(f.scopes, target)) return p->self->fail(p->rid, p->responder, refused(target));
      // With a limit of 1, the first redirect sees 1 and is followed, and the second sees 0 and
      // fails.
      if (f.redirects_left-- <= 0)
        return p->self->fail(p->rid, p->responder, "too many redirects: " + target);
      // Follows browser practice: a 303, or a 301 or 302 after a POST, goes on as a GET without a
      // body. Other redirects, such as 307 and 308, keep method and body.
      if (status == 303 || ((status == 301 || status == 302) && f.method == "POST")) {
        f.method = "GET";
        f.body.clear();
      }
      f.url = target;
      // The new hop gets a message and a Pending of its own, while this one is freed on return.
      // The responder moves along, so the page gets one answer for the whole chain.
      return p->self->send(p->rid, std::move(p->responder));
    }
    gsize size = 0;
    const char* data_ptr = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib gives a null pointer for empty data, which a string cannot be assigned from.
    f.response_body.assign(data_ptr ? data_ptr : "", size);
    OrderedJson headers = OrderedJson::array();
    SoupMessageHeadersIter iter;
    const char *name, *value;
    soup_message_headers_iter_init(&iter, rh);
    // Pairs rather than an object, so repeated names such as Set-Cookie all survive.
    while (soup_message_headers_iter_next(&iter, &name, &value))
      headers.push_back(OrderedJson::array({name, value}));
    OrderedJson out;
    out["status"] = status;
    const char* reason = soup_message_get_reason_phrase(msg);
    out["statusText"] = reason ? reason : "";
    out["headers"] = headers;
    out["url"] = f.url;
    out["rid"] = p->rid;
    // With the cancellable gone, a late fetch_cancel does nothing. The entry itself stays for
    // fetch_read_body.
    if (f.cancel) g_clear_object(&f.cancel);
    p->responder.resolve(out);
  }

  SoupSession* session_ = nullptr;
  std::map<int, Fetch> fetches_;
  int next_rid_ = 1;
};

constexpr Command kCommands[] = {
    {"fetch", member<&HttpAddon::fetch>},
    {"fetch_cancel", member<&HttpAddon::fetch_cancel>},
    {"fetch_read_body", member<&HttpAddon::fetch_read_body>},
    {"fetch_send", member<&HttpAddon::fetch_send>},
};

std::span<const Command> HttpAddon::commands() const {
  return kCommands;
}

}  // namespace

std::unique_ptr<Addon> make_http_addon() {
  return std::make_unique<HttpAddon>();
}

}  // namespace shell
