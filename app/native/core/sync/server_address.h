#pragma once
// Which server synchronisation talks to, and the masking of the built-in address in messages.
// The built-in address is configuration (the CMake cache setting OSKELT_DEFAULT_SERVER), not a
// secret; it is still never shown to the user: every failure text from the HTTP client or the
// JSON reader goes through mask_default_server before it reaches a message.
// Thread-safe; override_default_server is meant to run once, before any worker starts.

#include <string>
#include <string_view>

#include "state/settings.h"

namespace oskelt {

inline constexpr std::string_view DEFAULT_SERVER_LABEL = "serveur par défaut";

// The built-in default server address.
std::string default_server_url();
// Points the built-in address elsewhere: tests and the harness use a server on 127.0.0.1.
void override_default_server(std::string url);

// mode exactly "custom": the url without surrounding Unicode white space and trailing "/";
// any other mode: the built-in address. May be empty.
std::string server_url_for(std::string_view mode, std::string_view url);
std::string effective_server_url(const Settings& settings);

// One left-to-right, non-overlapping pass replacing `address` by the label.
std::string replace_with_default_server_label(std::string_view text, std::string_view address);
// Hides the built-in address, with and without its leading "https://".
std::string mask_default_server(std::string_view text);

}  // namespace oskelt
