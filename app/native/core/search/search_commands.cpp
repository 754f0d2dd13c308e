#include "search/search_commands.h"

#include "icons/icon_data_url.h"
#include "search/index.h"
#include "search/opening.h"
#include "search/search.h"

namespace oskelt {

namespace {

Answer null_or_error(const Result<bool>& done) { return done ? Answer::null() : Answer::fail(done.error()); }

// A command of one text argument whose body hands it to the desktop.
void add_opening(Dispatcher& dispatcher, std::string_view name, std::string (*read)(ArgReader&),
                 std::shared_ptr<Core> core, Result<bool> (*body)(const Facilities&, const std::string&)) {
  dispatcher.add(name, Runs::call, [core, read, body](ArgReader& args) {
    const std::string text = read(args);
    if (args.failed()) return args.failure();
    return null_or_error(body(core->fx, text));
  });
}

}  // namespace

std::string read_query(ArgReader& args) { return args.text("query"); }
std::string read_path(ArgReader& args) { return args.text("path"); }
std::string read_url(ArgReader& args) { return args.text("url"); }

void add_search_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  // Off the event-loop thread, so that no query holds up the bar; a newer query supersedes an
  // older one still running, whose answer the page would drop.
  dispatcher.add("search_files", Runs::latest, [core](ArgReader& args) {
    const std::string query = read_query(args);
    if (args.failed()) return args.failure();
    const auto hits = search_files(*core, query, [&args] { return args.superseded(); });
    return hits ? Answer::value(hits_to_json(*hits)) : Answer::fail(SEARCH_SUPERSEDED);
  });
  dispatcher.add("reindex_files", Runs::call, [core](ArgReader&) {
    reindex_once(core);
    return Answer::null();
  });
  add_opening(dispatcher, "launch_app", read_path, core, launch_app);
  add_opening(dispatcher, "open_path", read_path, core, open_path);
  add_opening(dispatcher, "open_url", read_url, core, open_url);
  add_opening(dispatcher, "reveal_path", read_path, core, reveal_path);
  dispatcher.add(
      "file_icon", Runs::pool,
      [core](ArgReader& args) {
        const std::string path = read_path(args);
        if (args.failed()) return args.failure();
        const auto url = icon_data_url(core->fx.icons, path);
        return url ? Answer::value(Json(*url)) : Answer::null();
      },
      true);
}

}  // namespace oskelt
