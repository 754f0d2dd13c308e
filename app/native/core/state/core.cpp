#include "state/core.h"

namespace oskelt {

Result<bool> write_settings_file(Core& core) {
  const Settings copy = core.settings.copy();
  return write_settings_file(core.settings_path, copy, *core.fx.tokens);
}

void wake_sync(Core& core) { (void)core.sync_trigger.lock()->send(); }

}  // namespace oskelt
