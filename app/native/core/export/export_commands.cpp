#include "export/export_commands.h"

#include "export/note_export.h"
#include "state/core.h"

namespace oskelt {

namespace {

constexpr const char* NO_CLIPBOARD = "presse-papiers indisponible";
constexpr const char* NO_DOCUMENTS = "dossier Documents indisponible";

}  // namespace

NoteExport read_note_export(ArgReader& args) {
  NoteExport note;
  note.title = args.text("title");
  note.content = args.text("content");
  return note;
}

std::string read_copied_text(ArgReader& args) { return args.text("text"); }

void add_export_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("export_note", Runs::call, [core](ArgReader& args) {
    const NoteExport note = read_note_export(args);
    if (args.failed()) return args.failure();
    if (!core->fx.user_dirs) return Answer::fail(NO_DOCUMENTS);
    auto path = export_note(*core->fx.user_dirs, note.title, note.content);
    if (!path) return Answer::fail(path.error());
    return Answer::value(Json(*path));
  });

  dispatcher.add("copy_text", Runs::call, [core](ArgReader& args) {
    const std::string text = read_copied_text(args);
    if (args.failed()) return args.failure();
    if (!core->fx.clipboard) return Answer::fail(NO_CLIPBOARD);
    if (auto written = core->fx.clipboard->write_text(text); !written) return Answer::fail(written.error());
    return Answer::null();
  });

  dispatcher.add("read_clipboard", Runs::call, [core](ArgReader&) {
    // No text, a busy clipboard or none at all: the page sees an empty clipboard.
    auto text = core->fx.clipboard ? core->fx.clipboard->read_text() : Result<std::string>(Error{NO_CLIPBOARD});
    return Answer::value(Json(text ? *text : std::string()));
  });
}

}  // namespace oskelt
