#include "state/settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "state/token.h"
#include "util/files.h"
#include "util/text.h"

namespace oskelt {

namespace {

using FieldError = std::optional<std::string>;

FieldError read_into(std::string& out, const Json& v) {
  auto r = read_string(v);
  if (!r) return r.error();
  out = std::move(*r);
  return std::nullopt;
}

FieldError read_into(bool& out, const Json& v) {
  auto r = read_bool(v);
  if (!r) return r.error();
  out = *r;
  return std::nullopt;
}

FieldError read_into(std::vector<std::string>& out, const Json& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> list;
  for (const auto& element : v) {
    auto r = read_string(element);
    if (!r) return r.error();
    list.push_back(std::move(*r));
  }
  out = std::move(list);
  return std::nullopt;
}

FieldError read_into(Theme& out, const Json& v) {
  auto r = theme_from_json_value(v);
  if (!r) return r.error();
  out = std::move(*r);
  return std::nullopt;
}

template <class Record>
struct Field {
  const char* name;
  FieldError (*read)(Record&, const Json&);
};

#define OSKELT_FIELD(Record, member) \
  Field<Record> { #member, [](Record& r, const Json& v) { return read_into(r.member, v); } }

const Field<Theme> THEME_FIELDS[] = {
    OSKELT_FIELD(Theme, mode), OSKELT_FIELD(Theme, accent), OSKELT_FIELD(Theme, base),
    OSKELT_FIELD(Theme, round)};

const Field<Settings> SETTINGS_FIELDS[] = {
    OSKELT_FIELD(Settings, server_mode),     OSKELT_FIELD(Settings, server_url),
    OSKELT_FIELD(Settings, token),           OSKELT_FIELD(Settings, device_name),
    OSKELT_FIELD(Settings, hotkey),          OSKELT_FIELD(Settings, theme),
    OSKELT_FIELD(Settings, extra_folders),   OSKELT_FIELD(Settings, dictation_model),
    OSKELT_FIELD(Settings, dictation_lang),  OSKELT_FIELD(Settings, phone_paired),
    OSKELT_FIELD(Settings, phone_addr),      OSKELT_FIELD(Settings, phone_audio),
    OSKELT_FIELD(Settings, phone_screen_off)};

#undef OSKELT_FIELD

constexpr std::size_t THEME_FIELD_INDEX = 5;  // position of "theme" in a positional Settings

template <class Record, std::size_t N>
Result<Record> read_record(const Json& v, const Field<Record> (&fields)[N], Record record,
                           std::string_view type_name) {
  if (v.is_object()) {
    for (const auto& [key, value] : v.items()) {
      for (const auto& field : fields) {
        if (key != field.name) continue;
        if (auto error = field.read(record, value)) return Error{*error};
        break;
      }
    }
    return record;
  }
  if (v.is_array()) {
    if (v.size() > N)
      return Error{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
    for (std::size_t i = 0; i < v.size(); ++i)
      if (auto error = fields[i].read(record, v[i])) return Error{*error};
    return record;
  }
  return Error{invalid_type(v, type_name)};
}

template <class Record, std::size_t N>
bool is_field(const Field<Record> (&fields)[N], const std::string& key) {
  for (const auto& f : fields)
    if (key == f.name) return true;
  return false;
}

// A field key given twice, in the record or in its theme (by key or by position), makes the
// file invalid as a whole; keys the record does not know may repeat.
bool is_duplicate_field(const JsonPath& where, const std::string& key) {
  if (where.empty()) return is_field(SETTINGS_FIELDS, key);
  const bool at_theme = where.size() == 1 && (where[0] == JsonPath::value_type(std::string("theme")) ||
                                             where[0] == JsonPath::value_type(THEME_FIELD_INDEX));
  return at_theme && is_field(THEME_FIELDS, key);
}

Result<Settings> parse_settings_text(std::string_view text) {
  auto parsed = parse_json_text(text, is_duplicate_field);
  if (!parsed) return Error{parsed.error()};
  return settings_from_json_value(*parsed);
}

std::string computer_name() {
  if (const char* name = std::getenv("COMPUTERNAME"))
    return is_valid_utf8(name) ? std::string(name) : std::string("PC Linux");
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0' && is_valid_utf8(host)) return host;
  return "PC Linux";
}

}  // namespace

Theme default_theme() { return Theme{}; }

Settings default_settings() {
  Settings s;
  s.device_name = computer_name();
  return s;
}

Result<Theme> theme_from_json_value(const Json& value) {
  return read_record(value, THEME_FIELDS, default_theme(), "struct Theme");
}

Result<Settings> settings_from_json_value(const Json& value) {
  return read_record(value, SETTINGS_FIELDS, default_settings(), "struct Settings");
}

nlohmann::ordered_json settings_to_json(const Settings& s) {
  nlohmann::ordered_json theme;
  theme["mode"] = s.theme.mode;
  theme["accent"] = s.theme.accent;
  theme["base"] = s.theme.base;
  theme["round"] = s.theme.round;
  nlohmann::ordered_json j;
  j["server_mode"] = s.server_mode;
  j["server_url"] = s.server_url;
  j["token"] = s.token;
  j["device_name"] = s.device_name;
  j["hotkey"] = s.hotkey;
  j["theme"] = std::move(theme);
  j["extra_folders"] = s.extra_folders;
  j["dictation_model"] = s.dictation_model;
  j["dictation_lang"] = s.dictation_lang;
  j["phone_paired"] = s.phone_paired;
  j["phone_addr"] = s.phone_addr;
  j["phone_audio"] = s.phone_audio;
  j["phone_screen_off"] = s.phone_screen_off;
  return j;
}

std::string settings_file_text(const Settings& settings) {
  Settings copy = settings;
  copy.token.clear();
  return settings_to_json(copy).dump(2, ' ', false, Json::error_handler_t::replace);
}

void migrate_server_settings(std::string_view file_text, Settings& settings) {
  if (file_text.find("server_mode") != std::string_view::npos) return;
  const std::string t = trim_unicode_space(settings.server_url);
  if (t.empty() || t == "http://127.0.0.1:8787") {
    settings.server_mode = "default";
    settings.server_url.clear();
  } else {
    settings.server_mode = "custom";
  }
}

Settings load_settings_file(const std::filesystem::path& path, TokenKeeper& tokens) {
  auto text = read_whole_file(path);
  if (!text || !is_valid_utf8(*text)) {
    Settings s = default_settings();
    s.token = tokens.read_saved_token();
    return s;
  }
  auto read = parse_settings_text(*text);
  Settings s = read ? std::move(*read) : default_settings();
  if (!s.token.empty())
    (void)tokens.save_token(s.token);  // kept in memory when it fails; the keeper holds the notice
  else
    s.token = tokens.read_saved_token();
  migrate_server_settings(*text, s);
  return s;
}

Result<bool> write_settings_file(const std::filesystem::path& path, const Settings& copy, TokenKeeper& tokens) {
  // The folder and the file are the user's alone; a folder of another user gets nothing.
  if (auto folder = make_private_folder(path.parent_path()); !folder) return folder;
  auto written = write_whole_file(path, settings_file_text(copy), FileAccess::private_to_user);
  // The token goes with the file: settings that were not stored keep the stored token too.
  if (written) (void)tokens.save_token(copy.token);
  return written;
}

}  // namespace oskelt
