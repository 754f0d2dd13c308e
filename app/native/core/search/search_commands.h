#pragma once
// Registers the commands of the file and application search: search_files, reindex_files,
// launch_app, open_path, open_url, reveal_path and file_icon (on the blocking pool).

#include <memory>

#include "commands/dispatcher.h"
#include "core.h"

namespace oskelt {

void add_search_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
