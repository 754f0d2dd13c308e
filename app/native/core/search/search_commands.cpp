#include "search/search_commands.h"

#include "icons/icon_data_url.h"
#include "search/index.h"
#include "search/opening.h"
#include "search/search.h"

namespace oskelt {

namespace {

Answer null_or_error(const Result<bool>& done) { return done ? Answer::null() : Answer::fail(done.error()); }

// A command of one text argument whose body hands it to the desktop.
void add_opening(Dispatcher& dispatcher, std::string_view name, const char* key, std::shared_ptr<Core> core,
                 Result<bool> (*body)(const Facilities&, const std::string&)) {
  dispatcher.add(name, Runs::call, [core, key, body](ArgReader& args) {
    const std::string text = args.text(key);
    if (args.failed()) return args.failure();
    return null_or_error(body(core->fx, text));
  });
}

}  // namespace

void add_search_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  // Off the event-loop thread, so that no query holds up the bar; a newer query supersedes an
  // older one still running, whose answer the page would drop.
  dispatcher.add("search_files", Runs::latest, [core](ArgReader& args) {
    const std::string query = args.text("query");
    if (args.failed()) return args.failure();
    const auto hits = search_files(*core, query, [&args] { return args.superseded(); });
    return hits ? Answer::value(hits_to_json(*hits)) : Answer::fail(SEARCH_SUPERSEDED);
  });
  dispatcher.add("reindex_files", Runs::call, [core](ArgReader&) {
    reindex_once(core);
    return Answer::null();
  });
  add_opening(dispatcher, "launch_app", "path", core, launch_app);
  add_opening(dispatcher, "open_path", "path", core, open_path);
  add_opening(dispatcher, "open_url", "url", core, open_url);
  add_opening(dispatcher, "reveal_path", "path", core, reveal_path);
  dispatcher.add(
      "file_icon", Runs::pool,
      [core](ArgReader& args) {
        const std::string path = args.text("path");
        if (args.failed()) return args.failure();
        const auto url = icon_data_url(core->fx.icons, path);
        return url ? Answer::value(Json(*url)) : Answer::null();
      },
      true);
}

}  // namespace oskelt
