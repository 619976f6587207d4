/*
 * Takes the first updater endpoint from the settings and, if it is an https URL, registers the
 * test certificate with the web context for the host and with the updater for the full origin.
 */
#include "test_tls.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "test_tls_cert.hpp"
#include "updater/self_update.hpp"

namespace corvel {

void trust_test_update_certificate(shell::App& app) {
  const auto& settings = app.context().addon_settings;
  std::string endpoint;
  // Reading a missing key from const JSON is undefined, so each level is tested before the next is
  // read.
  if (settings.contains("updater") && settings["updater"].contains("endpoints") &&
      !settings["updater"]["endpoints"].empty() && settings["updater"]["endpoints"][0].is_string())
    endpoint = settings["updater"]["endpoints"][0].get<std::string>();
  g_autoptr(GUri) uri = g_uri_parse(endpoint.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  if (!host || std::string(g_uri_get_scheme(uri)) != "https") return;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GTlsCertificate) cert =
      g_tls_certificate_new_from_pem(kTestUpdateCertificate, -1, &error);
  if (!cert) {
    std::fprintf(stderr, "[Desktop] The test update certificate could not be read: %s\n",
                 error ? error->message : "unknown error");
    return;
  }
  webkit_web_context_allow_tls_certificate_for_host(app.web_context(), cert, host);
  const int port = g_uri_get_port(uri);
  updater::trust_certificate_for(
      "https://" + std::string(host) + (port > 0 ? ":" + std::to_string(port) : ""),
      kTestUpdateCertificate);
}

}  // namespace corvel
