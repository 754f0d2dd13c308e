#pragma once
// The settings form's two commands. get_settings answers the settings with the state shown
// beside them (autostart, the start-up hotkey error, the index); save_settings replaces the
// settings and carries out what the change implies. Both run on the event-loop thread inside
// the dispatcher's call; the hotkey and autostart come from Core's facilities.
//
// Locks: get_settings holds `settings`, then `hotkey_error`, then the index for reading;
// save_settings takes one lock at a time and calls apply_hotkey and write_settings_file with
// none held.

#include <memory>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

// The SettingsView: {settings, autostart, hotkey_error, index_count, indexing}, compact.
Answer get_settings(Core& core);

// Replaces the settings (keeping the stored phone pairing), resets the sync cursor when the
// server changes, writes settings.json, re-registers a changed hotkey (rolling back to the old
// one on failure, with its error text as the answer), switches autostart, re-indexes when the
// folders change and wakes the sync loop. Settings that cannot be stored (settings.json or the
// cursor reset failing) are rolled back in memory and the answer names the cause; a token with
// control characters (which would break the sync request's header) is not taken, the stored one
// stays, and the refusal is the answer of an otherwise complete save; a token that
// the credential store did not take (kept in memory for this session), then a failed autostart
// switch, is the answer of an otherwise complete save.
Answer save_settings(const std::shared_ptr<Core>& core, Settings next, bool autostart);

// save_settings' arguments: the form's settings and the autostart switch.
struct SettingsForm {
  Settings settings;
  bool autostart = false;
};
SettingsForm read_settings_form(ArgReader& args);

void add_settings_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
