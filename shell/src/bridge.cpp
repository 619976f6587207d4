// The bridge: the ipc:// scheme, its answers, and the script that gives pages their object.
#include <libsoup/soup.h>

#include <cstring>

#include "app_impl.hpp"
#include "batch_pack.hpp"
#include "bridge_rules.hpp"

namespace shell {
namespace {

// Answers the request with a JSON body. Without an allowed origin the CORS header is left out, so
// a page of another origin cannot read the reply.
void finish_request(WebKitURISchemeRequest* req, guint status, const std::string& body,
                    const char* allow_origin) {
  // The stream reads from this copy after the function has returned and frees it with g_free. The
  // extra byte keeps the allocation non-null for an empty body, since g_malloc(0) returns null.
  auto* copy = static_cast<char*>(g_malloc(body.size() + 1));
  std::memcpy(copy, body.data(), body.size());
  g_autoptr(GInputStream) stream =
      g_memory_input_stream_new_from_data(copy, static_cast<gssize>(body.size()), g_free);
  g_autoptr(WebKitURISchemeResponse) resp =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(resp, status, nullptr);
  webkit_uri_scheme_response_set_content_type(resp, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (allow_origin)
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin);
  // Replies belong to one call, so a repeated call must run again and not be met from a cache.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, resp);
}

// Reads the stream to its end, blocking as it goes. A request without a body gives an empty
// string, which call_arguments treats as {}.
std::string read_body(WebKitURISchemeRequest* req) {
  std::string out;
  g_autoptr(GInputStream) in = webkit_uri_scheme_request_get_http_body(req);
  if (!in) return out;
  char buf[16384];
  for (;;) {
    gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Finishes on the main thread, at once when already there: sync commands answer before the
// loop turns. The request's last reference goes with the finishing work, on that thread.
Responder::Finish finisher(WebKitURISchemeRequest* req, std::string origin) {
  // Holds a reference of its own, because a command may answer long after on_ipc_scheme has
  // returned.
  std::shared_ptr<WebKitURISchemeRequest> held(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(req)),
      [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  return
      [held = std::move(held), origin = std::move(origin)](int status, std::string body) mutable {
        // Moves the request and the body out, so the returned function works only once.
        // Responder::State keeps to that by letting only the first answer through.
        auto finish = [held = std::move(held), origin, status, body = std::move(body)] {
          finish_request(held.get(), static_cast<guint>(status), body, origin.c_str());
        };
        if (on_main_thread())
          finish();
        else
          post_main(std::move(finish));
      };
}

}  // namespace

// Takes a page's call from request to routing: gather the facts, have accept_call judge them, read
// the arguments, then hand an Invocation to route_call. The answer leaves through the Responder,
// either during this call or later from whichever thread holds a copy.
void on_ipc_scheme(WebKitURISchemeRequest* req, gpointer) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(req);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  const char* uri = webkit_uri_scheme_request_get_uri(req);
  WindowImpl* w = g_app->by_view(webkit_uri_scheme_request_get_web_view(req));
  // The views borrow from the request and the window, so this struct must not outlive the handler.
  // A view that belongs to no window gives a null key, which accept_call refuses.
  BridgeRequest request{method ? method : "",
                        origin ? std::optional<std::string_view>(origin) : std::nullopt,
                        uri ? uri : "", w ? &w->key_ : nullptr};
  auto command = accept_call(request, g_app->ctx_.dev_server);
  // The page hears only "forbidden"; the reason for the refusal stays here.
  if (!command) return finish_request(req, 403, json_text(OrderedJson("forbidden")), nullptr);

  Responder responder(finisher(req, origin));  // an accepted call has its origin
  auto args = call_arguments(read_body(req));
  if (!args) return responder.reject(args.error());
  // The window is known to exist here, since accept_call refuses a null view key.
  Invocation call{std::move(*command), std::move(*args), w->label_, responder};
  route_call(*g_app, call, w->page_is_local(), g_app->invoke_);
}

// The global's name is pasted in as bare JavaScript after `window.`, so it must be a valid
// identifier. The label and key go in as JSON literals, which quotes them.
std::string bridge_script(std::string_view global, const std::string& label,
                          const std::string& key) {
  const std::string name(global);
  // The first test makes a second run in the same page harmless, as the property cannot be
  // redefined. invoke posts as text/plain, which needs no CORS preflight; an OPTIONS request would
  // fail accept_call's method test. It returns the parsed value on success and throws it on an
  // error status. __dispatch takes one payload, __dispatchAll a JSON array of them, and
  // __dispatchPacked the same array from pack_batch in base64. deliver catches what a handler
  // throws, so the remaining handlers still run.
  return R"JS((() => {
  if (window.)JS" +
         name + R"JS() return;
  const label = )JS" +
         json_text(OrderedJson(label)) + R"JS(;
  const key = )JS" +
         json_text(OrderedJson(key)) + R"JS(;
  const handlers = new Map();
  let nextId = 1;
  const unpack = )JS" + std::string(unpack_batch_script()) + R"JS(;
  const invoke = async (command, args) => {
    const res = await fetch("ipc://localhost/" + encodeURIComponent(command) + "?k=" + key, {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify(args ?? {}),
    });
    const text = await res.text();
    const value = text ? JSON.parse(text) : null;
    if (res.ok) return value;
    throw value;
  };
  const deliver = (event, payload) => {
    for (const [id, entry] of handlers) {
      if (entry.event === event) {
        try { entry.fn({ event, id, payload }); } catch (e) { console.error(e); }
      }
    }
  };
  const host = {
    label,
    invoke,
    __dispatch(event, json) {
      deliver(event, JSON.parse(json));
    },
    __dispatchAll(event, json) {
      for (const payload of JSON.parse(json)) deliver(event, payload);
    },
    __dispatchPacked(event, packed) {
      for (const payload of JSON.parse(unpack(packed))) deliver(event, payload);
    },
    __register(event, fn) {
      const id = nextId++;
      handlers.set(id, { event, fn });
      return id;
    },
    __unregister(id) {
      handlers.delete(id);
    },
  };
  Object.defineProperty(window, )JS" +
         json_text(OrderedJson(name)) +
         R"JS(, { value: Object.freeze(host), configurable: false, writable: false });
})();)JS";
}

}  // namespace shell
