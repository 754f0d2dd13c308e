#pragma once
// Registers the commands of the file and application search: search_files (on the blocking
// pool, the latest query superseding the older), reindex_files, launch_app, open_path,
// open_url, reveal_path and file_icon (on the blocking pool).

#include <memory>
#include <string>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

// The answer of a search superseded by a newer query before it ended.
inline constexpr const char* SEARCH_SUPERSEDED = "Recherche remplacée par une plus récente";

// The arguments: search_files' query; the path of launch_app, open_path, reveal_path and
// file_icon; open_url's address.
std::string read_query(ArgReader& args);
std::string read_path(ArgReader& args);
std::string read_url(ArgReader& args);

void add_search_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
