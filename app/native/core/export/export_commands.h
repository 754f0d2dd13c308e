#pragma once
// export_note, copy_text and read_clipboard: ordinary commands on the event-loop thread,
// reaching the Documents folder and the clipboard through Core::fx. They take no lock of Core.

#include <memory>
#include <string>

#include "commands/dispatcher.h"

namespace oskelt {

struct Core;

// export_note's arguments.
struct NoteExport {
  std::string title;
  std::string content;
};
NoteExport read_note_export(ArgReader& args);
// copy_text's argument: the text to copy.
std::string read_copied_text(ArgReader& args);

void add_export_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
