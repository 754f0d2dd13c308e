#include "command_table.h"

#include "dictation/dictation_commands.h"
#include "export/export_commands.h"
#include "phone/phone_commands.h"
#include "search/search_commands.h"
#include "settings/settings_commands.h"
#include "store/item_commands.h"
#include "sync/sync_commands.h"

namespace oskelt {

void add_core_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  add_item_commands(dispatcher, core);
  add_settings_commands(dispatcher, core);
  add_sync_commands(dispatcher, core);
  add_export_commands(dispatcher, core);
  add_search_commands(dispatcher, core);
  add_phone_commands(dispatcher, core);
  add_dictation_commands(dispatcher, core);
  add_version_command(dispatcher);
}

}  // namespace oskelt
