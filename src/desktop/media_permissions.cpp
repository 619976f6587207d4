/*
 * Turns on media capture and WebRTC in the main web view and then answers its permission requests.
 * The settings apply to the whole view, so the signal handler decides by the address of the page
 * shown when a request arrives.
 */
#include "desktop/media_permissions.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>

namespace corvel {
namespace {

// The slash that ends the prefix matters: without it, a host name that merely begins with
// localhost would match too. A view with no address yet does not count as an own page.
bool own_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && g_str_has_prefix(uri, "app://localhost/");
}

// Capture and device lists are for the program's own pages only.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* req, gpointer) {
  const bool media = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(req);
  const bool devices = WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(req);
  // FALSE leaves other kinds of request to WebKit's default handling; TRUE marks a request as
  // answered.
  if (!media && !devices) return FALSE;
  if (!own_page(view)) {
    webkit_permission_request_deny(req);
    return TRUE;
  }
  if (media) {
    std::printf("[Linux] Granting WebKit capture-device permission request\n");
    std::fflush(stdout);
  }
  webkit_permission_request_allow(req);
  return TRUE;
}

}  // namespace

std::expected<void, std::string> enable_linux_media(shell::Window& main) {
  WebKitWebView* view = main.web_view();
  if (!view) return std::unexpected("the main window holds no web view");
  if (WebKitSettings* settings = webkit_web_view_get_settings(view)) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_mediasource(settings, TRUE);
#ifdef CORVEL_TEST_HOOKS
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
#endif
    std::printf("[Linux] WebKit MediaStream + WebRTC enabled\n");
  } else {
    std::fprintf(stderr, "[Linux] WebKit exposed no settings object — voice will not work\n");
  }
  // Connected even without a settings object, so requests are still answered by the same rule.
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  std::fflush(stdout);
  return {};
}

}  // namespace corvel
