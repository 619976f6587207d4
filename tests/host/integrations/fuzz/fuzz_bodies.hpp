#pragma once
// Bodies of the fuzz targets, shared by the libFuzzer executables and the smoke test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "integrations/gsi_report.hpp"
#include "integrations/http_head.hpp"
#include "integrations/steam.hpp"
#include "integrations/strict_json.hpp"

namespace corvel::integrations::fuzz {

// Any text reads to an object, whatever its nesting.
inline int keyvalues(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  steam::Vdf v = steam::parse_vdf(text);
  if (!v.object) std::abort();
  (void)v.find("appstate");
  return 0;
}

// Any head parses; the words never hold white space or line breaks.
inline int request_head(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  gsi::Head head = gsi::parse_head(text);
  for (std::string_view word : {std::string_view(head.method), std::string_view(head.path)}) {
    if (word.find_first_of(" \t\r\n") != std::string_view::npos) std::abort();
  }
  (void)gsi::parse_content_length(text);
  return 0;
}

// The receiver's nesting limit (gsi::kMaxJsonDepth; gsi.hpp would bring Asio along).
inline constexpr std::size_t kReportDepth = 128;

// What the receiver makes of a report body for `token`: 200 with the payload text, 400 or 401.
struct ReportOutcome {
  int status = 0;
  std::string payload;
  bool operator==(const ReportOutcome&) const = default;
};

// Through a JSON document, as the receiver once read every report.
inline ReportOutcome report_by_document(std::string_view body, std::string_view token) {
  auto value = json_reader::read_json(body, kReportDepth);
  if (!value) return {400, {}};
  std::string presented;
  if (value->is_object()) {
    auto auth = value->find("auth");
    if (auth != value->end() && auth->is_object()) {
      auto t = auth->find("token");
      if (t != auth->end() && t->is_string()) presented = t->get<std::string>();
    }
  }
  if (presented != token) return {401, {}};
  if (value->is_object()) value->erase("auth");
  return {200, value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

inline ReportOutcome report_in_one_pass(gsi::ReportBody& reader, std::string_view body,
                                        std::string_view token) {
  if (!reader.parse(body, kReportDepth)) return {400, {}};
  if (reader.token() != token) return {401, {}};
  ReportOutcome out{200, {}};
  reader.append_payload(out.payload);
  return out;
}

// Both readings of any body agree on the status and the bytes. (Only the smoke test runs it:
// the clang++ of the libFuzzer builds cannot compile the strict reader's header.)
inline int gsi_report(const std::uint8_t* data, std::size_t size) {
  static gsi::ReportBody reader;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!(report_by_document(text, "tok") == report_in_one_pass(reader, text, "tok"))) std::abort();
  reader.trim();
  return 0;
}

}  // namespace corvel::integrations::fuzz
