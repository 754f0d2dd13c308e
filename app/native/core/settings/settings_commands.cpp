#include "settings/settings_commands.h"

namespace oskelt {

namespace {

// A failed or missing facility reads as "not registered".
bool autostart_enabled(Core& core) {
  if (!core.fx.autostart) return false;
  auto enabled = core.fx.autostart->is_enabled();
  return enabled && *enabled;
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

void add_settings_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("get_settings", Runs::call, [core](ArgReader&) { return get_settings(*core); });
}

}  // namespace oskelt
