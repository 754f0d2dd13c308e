#include "settings/settings_commands.h"

#include "bar/hotkey_text.h"
#include "search/index.h"
#include "sync/server_address.h"
#include "sync/sync_store.h"
#include "util/text.h"

namespace oskelt {

namespace {

// A failed or missing facility reads as "not registered".
bool autostart_enabled(Core& core) {
  if (!core.fx.autostart) return false;
  auto enabled = core.fx.autostart->is_enabled();
  return enabled && *enabled;
}

// apply_hotkey, or its failure text when the program has no shortcut facility at all.
std::optional<std::string> register_hotkey(Core& core, const std::string& text) {
  if (!core.fx.shortcuts) return "Raccourci « " + text + " » indisponible : aucun gestionnaire de raccourcis";
  return apply_hotkey(*core.fx.shortcuts, text);
}

constexpr const char* TOKEN_WITH_CONTROLS =
    "Jeton d'accès non enregistré : il contient un saut de ligne ou un autre caractère de contrôle. "
    "Les autres paramètres sont enregistrés.";

// The token goes into a header line of every sync request: a line break would add lines of its
// own and a NUL would cut it short. The blanks at its ends are trimmed when it is sent.
bool has_control_chars(std::string_view token) {
  for (char32_t c : utf8_to_u32(trim_unicode_space(token)))
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  return false;
}

// Back to the settings before a save that could not be stored; the pairing stays as it is
// now, since only the phone commands change it.
void restore_settings(Core& core, Settings old) {
  auto settings = core.settings.lock();
  old.phone_paired = settings->phone_paired;
  old.phone_addr = settings->phone_addr;
  *settings = std::move(old);
}

}  // namespace

Answer get_settings(Core& core) {
  nlohmann::ordered_json view;
  auto settings = core.settings.lock();
  view["settings"] = settings_to_json(*settings);
  view["autostart"] = autostart_enabled(core);
  {
    auto hotkey_error = core.hotkey_error.lock();
    view["hotkey_error"] = *hotkey_error ? nlohmann::ordered_json(**hotkey_error) : nlohmann::ordered_json(nullptr);
    view["index_count"] = static_cast<std::uint64_t>(core.index.read()->size());
    view["indexing"] = core.indexing.load();
  }
  return Answer::value(view);
}

Answer save_settings(const std::shared_ptr<Core>& core, Settings next, bool autostart) {
  const Settings old = core->settings.copy();
  // The form never changes the pairing; the phone commands do.
  next.phone_paired = old.phone_paired;
  next.phone_addr = old.phone_addr;
  // A token that cannot be sent keeps the stored one; the rest of the form is saved.
  const bool token_refused = has_control_chars(next.token);
  if (token_refused) next.token = old.token;
  *core->settings.lock() = next;
  // A new server never goes on with the old one's cursor, whatever fails after this: the reset
  // comes before anything else, and without it the change is not kept.
  if (effective_server_url(old) != effective_server_url(next)) {
    if (auto reset = reset_cursor(*core->db.lock()); !reset) {
      restore_settings(*core, old);
      return Answer::fail(STORE_UNREADABLE + reset.error());
    }
  }
  if (auto written = write_settings_file(*core); !written) {
    restore_settings(*core, old);
    return Answer::fail("Paramètres non enregistrés : " + written.error());
  }

  if (next.hotkey != old.hotkey) {
    if (auto error = register_hotkey(*core, next.hotkey)) {
      (void)register_hotkey(*core, old.hotkey);
      core->settings.lock()->hotkey = old.hotkey;
      (void)write_settings_file(*core);  // the refusal is the answer either way
      return Answer::fail(std::move(*error));
    }
    *core->hotkey_error.lock() = std::nullopt;
  }
  // The stored settings carry out their consequences even when autostart cannot follow.
  std::optional<std::string> autostart_failure;
  if (core->fx.autostart) {
    auto switched = autostart ? core->fx.autostart->enable() : core->fx.autostart->disable();
    if (!switched) autostart_failure = "Lancement au démarrage non modifié : " + switched.error();
  }
  if (old.extra_folders != next.extra_folders) reindex_once(core);
  wake_sync(*core);
  if (token_refused) return Answer::fail(TOKEN_WITH_CONTROLS);
  // Everything else is stored; the user must know the token will not survive a restart.
  if (auto notice = core->fx.tokens->unsaved_notice()) return Answer::fail(std::move(*notice));
  if (autostart_failure) return Answer::fail(std::move(*autostart_failure));
  return Answer::null();
}

SettingsForm read_settings_form(ArgReader& args) {
  SettingsForm form;
  form.settings = args.settings("settings");
  form.autostart = args.boolean("autostart");
  return form;
}

void add_settings_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("get_settings", Runs::call, [core](ArgReader&) { return get_settings(*core); });
  dispatcher.add("save_settings", Runs::call, [core](ArgReader& args) {
    SettingsForm form = read_settings_form(args);
    if (args.failed()) return args.failure();
    return save_settings(core, std::move(form.settings), form.autostart);
  });
}

}  // namespace oskelt
