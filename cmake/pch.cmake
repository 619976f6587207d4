# The window-side targets precompile the GTK stack's headers with the JSON and standard ones:
# nearly all their units include them, so each target parses them once instead of once a unit.
# Elsewhere too few units share them for a precompiled header, written with its debug
# information, to save more than it costs.
function(corvel_precompile_window_headers target)
  target_precompile_headers(${target} PRIVATE <gtk/gtk.h> <webkit2/webkit2.h> <libsoup/soup.h>
    <nlohmann/json.hpp> <string> <string_view> <vector> <map> <memory> <functional> <optional>
    <expected> <filesystem>)
endfunction()
