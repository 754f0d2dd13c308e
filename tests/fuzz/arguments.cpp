// A command's argument text as the page may send it, for every command of the table, read by
// the command's own reading functions: each call is answered exactly once, with the values
// sent, or with the one form of failure for an unreadable text or for arguments that do not
// decode. The bodies only read: nothing is stored, opened, run or sent.

#include <iterator>

#include "commands/dispatcher.h"
#include "export/export_commands.h"
#include "fuzz.h"
#include "phone/phone_commands.h"
#include "search/search_commands.h"
#include "settings/settings_commands.h"
#include "store/item_commands.h"
#include "sync/sync_commands.h"

using namespace oskelt;

namespace {

class InlinePool final : public Executor {
 public:
  void run(std::function<void()> task) override { task(); }
};

// What a command decoded, keyed as the page sends it (items_put: the list of its elements);
// null for a command that reads nothing.
using Reading = Json (*)(ArgReader&);

struct Command {
  const char* name;
  Runs runs;
  Reading read;
};

Json optional(const auto& value) { return value ? Json(*value) : Json(); }

Json write_as_read(const ItemWrite& write) {
  return {{"kind", write.kind}, {"id", optional(write.id)}, {"data", write.data},
          {"deleted", write.deleted}, {"base", optional(write.base)}};
}

Json one_text(ArgReader& args, const char* key, std::string (*read)(ArgReader&)) { return {{key, read(args)}}; }

// The settings themselves are the settings target's.
const Command COMMANDS[] = {
    {"get_settings", Runs::call, nullptr},
    {"save_settings", Runs::call, [](ArgReader& a) { return Json{{"autostart", read_settings_form(a).autostart}}; }},
    {"items_list", Runs::call, [](ArgReader& a) { return one_text(a, "kind", read_kind); }},
    {"item_put", Runs::call, [](ArgReader& a) { return write_as_read(read_write(a)); }},
    {"items_put", Runs::call,
     [](ArgReader& a) {
       Json list = Json::array();
       for (const ItemWrite& write : read_writes(a)) list.push_back(write_as_read(write));
       return list;
     }},
    {"sync_now", Runs::call, nullptr},
    {"sync_status", Runs::call, nullptr},
    {"test_server", Runs::call,
     [](ArgReader& a) {
       const ServerTest test = read_server_test(a);
       return Json{{"mode", test.mode}, {"url", test.url}, {"token", test.token}};
     }},
    {"export_note", Runs::call,
     [](ArgReader& a) {
       const NoteExport note = read_note_export(a);
       return Json{{"title", note.title}, {"content", note.content}};
     }},
    {"copy_text", Runs::call, [](ArgReader& a) { return one_text(a, "text", read_copied_text); }},
    {"read_clipboard", Runs::call, nullptr},
    {"search_files", Runs::latest, [](ArgReader& a) { return one_text(a, "query", read_query); }},
    {"launch_app", Runs::call, [](ArgReader& a) { return one_text(a, "path", read_path); }},
    {"open_path", Runs::call, [](ArgReader& a) { return one_text(a, "path", read_path); }},
    {"open_url", Runs::call, [](ArgReader& a) { return one_text(a, "url", read_url); }},
    {"reveal_path", Runs::call, [](ArgReader& a) { return one_text(a, "path", read_path); }},
    {"file_icon", Runs::pool, [](ArgReader& a) { return one_text(a, "path", read_path); }},
    {"reindex_files", Runs::call, nullptr},
    {"dictation_start", Runs::call, nullptr},
    {"dictation_cancel", Runs::call, nullptr},
    {"dictation_stop", Runs::pool, nullptr},
    {"dictation_models", Runs::call, nullptr},
    {"dictate", Runs::call, nullptr},
    {"phone_status", Runs::call, nullptr},
    {"phone_pair", Runs::pool,
     [](ArgReader& a) {
       const PairRequest request = read_pair_request(a);
       return Json{{"addr", request.addr}, {"code", request.code}};
     }},
    {"phone_mirror", Runs::pool, nullptr},
    {"phone_forget", Runs::call, nullptr},
    {"hide_bar", Runs::call, nullptr},
    {"quit_app", Runs::call, nullptr},
    {"app_version", Runs::call, nullptr},
    {"flush_done", Runs::call, nullptr},
};

// Each value decoded is the one sent; a key left out or sent as null decodes as its default.
bool as_sent(const Json& sent, const Json& decoded) {
  if (!sent.is_object()) return false;
  for (const auto& [key, value] : decoded.items()) {
    const auto it = sent.find(key);
    const bool left_out = it == sent.end() || it->is_null();
    if (left_out ? !(value.is_null() || value == false) : *it != value) return false;
  }
  return true;
}

bool list_as_sent(const Json& sent, const Json& decoded) {
  if (!sent.is_object() || !sent.contains("items")) return false;
  const Json& list = sent["items"];
  if (!list.is_array() || list.size() != decoded.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!as_sent(list[i], decoded[i])) return false;
  return true;
}

InlinePool pool;
Json decoded;

// Every command of the table once: the dispatcher refuses a name outside it or a second time.
Dispatcher& reading_dispatcher() {
  static Dispatcher dispatcher(pool);
  static const bool registered = [] {
    FUZZ_CHECK(std::size(COMMANDS) == COMMAND_NAMES.size());
    for (const Command& command : COMMANDS)
      dispatcher.add(command.name, command.runs, [read = command.read](ArgReader& args) {
        decoded = read ? read(args) : Json();
        return args.failed() ? args.failure() : Answer::null();
      });
    return true;
  }();
  FUZZ_CHECK(registered);
  return dispatcher;
}

void check_failure(const std::string& text, const std::string& name, bool readable) {
  FUZZ_CHECK(is_valid_utf8(text));
  if (!readable) {
    const std::string prefix = "unreadable args for command `" + name + "`: ";
    FUZZ_CHECK(text.starts_with(prefix));
    FUZZ_CHECK(fuzz::is_reader_failure(text.substr(prefix.size())));
    return;
  }
  FUZZ_CHECK(text.starts_with("invalid args `"));
  FUZZ_CHECK(text.find("` for command `" + name + "`: ") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the command and, for its top eighth, a call that carried bytes.
  const Command& command = COMMANDS[data[0] % std::size(COMMANDS)];
  const bool bytes_payload = data[0] >= 224;
  const std::string_view text = fuzz::text_of(data + 1, size - 1);
  const auto sent = parse_json_text(text);

  Dispatcher& dispatcher = reading_dispatcher();
  decoded = Json();
  int answers = 0;
  Answer answer;
  InvokeMessage message;
  message.cmd = command.name;
  message.bytes_payload = bytes_payload;
  message.answer = [&](Answer a) { ++answers, answer = std::move(a); };
  FUZZ_CHECK(dispatcher.invoke_with_text(std::move(message), text));
  FUZZ_CHECK(answers == 1);
  if (!answer.ok) return check_failure(answer.text, command.name, static_cast<bool>(sent)), 0;
  FUZZ_CHECK(sent && answer.text == "null");
  if (!command.read) return 0;
  FUZZ_CHECK(!bytes_payload);
  FUZZ_CHECK(decoded.is_array() ? list_as_sent(*sent, decoded) : as_sent(*sent, decoded));
  return 0;
}
