#pragma once
// Core: the one application state, shared by the shell, every command and the worker threads
// (by shared_ptr, for their whole life). Each field has its own lock or is an atomic flag;
// take a lock briefly, copy out or change what is needed, release it before slow work
// (network, file writes, index builds, external tools).
//
// Lock order, for the few places that hold two locks:
//   settings  before  hotkey_error, index, mirror_child
//   hotkey_error  before  index
//   last_sync_status  before  db
// No code takes `settings` while holding any other lock of Core. write_settings_file and
// apply_hotkey are called with no lock of Core held.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio_capture.h"
#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktop_apps.h"
#include "platform/events.h"
#include "platform/global_shortcuts.h"
#include "platform/icon_source.h"
#include "platform/key_sender.h"
#include "platform/notifier.h"
#include "platform/opener.h"
#include "platform/processes.h"
#include "platform/user_dirs.h"
#include "state/dictation_state.h"
#include "state/file_index.h"
#include "state/phone_state.h"
#include "state/settings.h"
#include "state/store.h"
#include "state/sync_status.h"
#include "state/token.h"
#include "util/guarded.h"
#include "util/random.h"
#include "util/wake_channel.h"

namespace oskelt {

// The platform facilities the core uses, fixed at set-up. The shell gives the real ones, the
// tests their fakes.
struct Facilities {
  EventSink* events = nullptr;
  const Clock* clock = nullptr;
  RandomSource* random = nullptr;
  TokenKeeper* tokens = nullptr;
  Notifier* notifier = nullptr;    // reminders; none: nothing is shown, reminders still complete
  Clipboard* clipboard = nullptr;  // copy_text, read_clipboard
  UserDirs* user_dirs = nullptr;   // export_note
  Opener* opener = nullptr;        // null: opening fails with a text
  DesktopApps* apps = nullptr;     // null: no applications are indexed or launched
  IconSource* icons = nullptr;     // null: no icons
  GlobalShortcuts* shortcuts = nullptr;
  Autostart* autostart = nullptr;
  ProcessRunner* processes = nullptr;  // adb and scrcpy; null: they cannot be started
  AudioCapture* audio = nullptr;   // null: no microphone
  KeySender* keys = nullptr;       // dictate; null: it fails
};

namespace detail {

template <class T>
T* facility_pointer(T& member) {
  return &member;
}
template <class T>
T* facility_pointer(std::unique_ptr<T>& member) {
  return member.get();
}

}  // namespace detail

// The facilities of an owner whose members are named as the fields of Facilities (each the
// facility itself or a unique_ptr to it); a field the owner has no member for stays null.
template <class Owner>
Facilities facilities_of(Owner& owner) {
  using detail::facility_pointer;
  Facilities fx;
  if constexpr (requires { owner.events; }) fx.events = facility_pointer(owner.events);
  if constexpr (requires { owner.clock; }) fx.clock = facility_pointer(owner.clock);
  if constexpr (requires { owner.random; }) fx.random = facility_pointer(owner.random);
  if constexpr (requires { owner.tokens; }) fx.tokens = facility_pointer(owner.tokens);
  if constexpr (requires { owner.notifier; }) fx.notifier = facility_pointer(owner.notifier);
  if constexpr (requires { owner.clipboard; }) fx.clipboard = facility_pointer(owner.clipboard);
  if constexpr (requires { owner.user_dirs; }) fx.user_dirs = facility_pointer(owner.user_dirs);
  if constexpr (requires { owner.opener; }) fx.opener = facility_pointer(owner.opener);
  if constexpr (requires { owner.apps; }) fx.apps = facility_pointer(owner.apps);
  if constexpr (requires { owner.icons; }) fx.icons = facility_pointer(owner.icons);
  if constexpr (requires { owner.shortcuts; }) fx.shortcuts = facility_pointer(owner.shortcuts);
  if constexpr (requires { owner.autostart; }) fx.autostart = facility_pointer(owner.autostart);
  if constexpr (requires { owner.processes; }) fx.processes = facility_pointer(owner.processes);
  if constexpr (requires { owner.audio; }) fx.audio = facility_pointer(owner.audio);
  if constexpr (requires { owner.keys; }) fx.keys = facility_pointer(owner.keys);
  return fx;
}

struct Core {
  Facilities fx;
  std::filesystem::path settings_path;  // never changes
  std::filesystem::path data_dir;       // never changes
  Guarded<Settings> settings;
  Guarded<Store> db;
  SharedGuarded<FileIndex> index;
  std::atomic<bool> indexing{false};
  Guarded<WakeSender> sync_trigger;
  Guarded<SyncStatus> last_sync_status;
  Guarded<std::optional<std::string>> hotkey_error;
  DictationState dictation;
  PhoneState phone_state;
};

// Copies the settings under the lock and writes settings.json; call with no lock held.
Result<bool> write_settings_file(Core& core);

// Wakes the sync loop; a loop that has ended is ignored (the items stay dirty).
void wake_sync(Core& core);

}  // namespace oskelt
