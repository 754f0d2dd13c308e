#pragma once
// The user's settings and their file settings.json. The record is held in Core behind the
// `settings` lock; readers copy it. The access token lives in the credential store, never in
// the file (its "token" entry is always written empty).

#include <filesystem>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace oskelt {

class TokenKeeper;

struct Theme {
  std::string mode = "system";
  std::string accent = "#F2A65A";
  std::string base = "dark";
  bool round = true;

  bool operator==(const Theme&) const = default;
};

struct Settings {
  std::string server_mode = "default";
  std::string server_url;
  std::string token;
  std::string device_name;
  std::string hotkey = "Alt+Space";
  Theme theme;
  std::vector<std::string> extra_folders;
  std::string dictation_model = "base";
  std::string dictation_lang = "fr";
  bool phone_paired = false;
  std::string phone_addr;
  bool phone_audio = true;
  bool phone_screen_off = false;

  bool operator==(const Settings&) const = default;
};

Theme default_theme();
// Reads the computer's name afresh at every call (COMPUTERNAME, else the host name).
Settings default_settings();

// Object or positional array; exact keys; unknown keys skipped; missing fields defaulted; a
// value of the wrong type fails the whole record with the reader's message.
Result<Settings> settings_from_json_value(const Json& value);
Result<Theme> theme_from_json_value(const Json& value);

// The record as an ordered JSON object, fields in declaration order, the token included.
nlohmann::ordered_json settings_to_json(const Settings& settings);
// The text of settings.json: two-space layout, no final line feed, "token" empty.
std::string settings_file_text(const Settings& settings);

// Never fails: what cannot be used is replaced by defaults; the token comes from the keeper.
Settings load_settings_file(const std::filesystem::path& path, TokenKeeper& tokens);
// Files from before the server mode existed get one chosen from their address.
void migrate_server_settings(std::string_view file_text, Settings& settings);
// Writes the copy whole, then stores its token; the error is the system's text. Only
// save_settings acts on a failure; the other writers leave the record in memory authoritative
// and the next write tries again.
Result<bool> write_settings_file(const std::filesystem::path& path, const Settings& copy, TokenKeeper& tokens);

}  // namespace oskelt
