#pragma once
// Registers the commands of the file and application search: search_files (on the blocking
// pool, the latest query superseding the older), reindex_files, launch_app, open_path,
// open_url, reveal_path and file_icon (on the blocking pool).

#include <memory>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

// The answer of a search superseded by a newer query before it ended.
inline constexpr const char* SEARCH_SUPERSEDED = "Recherche remplacée par une plus récente";

void add_search_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
