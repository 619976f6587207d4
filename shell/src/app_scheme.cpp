// The app:// scheme: pages and their files from the embedded asset set.
#include <libsoup/soup.h>
#include <asio/post.hpp>

#include <string>
#include <utility>

#include "app_impl.hpp"
#include "shell/runtime.hpp"
#include "shell/trace.hpp"

namespace shell {
namespace {

void finish_asset(WebKitURISchemeRequest* req, std::expected<ServedAsset, std::string> served) {
  if (!served) {
    g_autoptr(GError) err =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(req, err);
    return;
  }
  trace("asset", served->key);
  auto* bytes = new std::string(std::move(served->bytes));
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  // Keep the buffer alive as long as the stream.
  g_object_set_data_full(G_OBJECT(stream), "buf", bytes,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  g_autoptr(WebKitURISchemeResponse) resp =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_content_type(resp, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(resp, 200, nullptr);
  // fetch() reads the type from the headers, not from the response's own field.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(bytes->size()).c_str());
  webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, resp);
}

}  // namespace

void on_app_scheme(WebKitURISchemeRequest* req, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(req);
  // A page asks for several modules at once and each takes milliseconds to decompress:
  // workers decode them side by side, and the answers are given on this thread.
  g_object_ref(req);
  asio::post(blocking_pool(), [req, path = std::string(path ? path : "")] {
    auto served = serve_asset(g_app->ctx_.assets, path);
    post_main([req, served = std::move(served)]() mutable {
      finish_asset(req, std::move(served));
      g_object_unref(req);
    });
  });
}

}  // namespace shell
