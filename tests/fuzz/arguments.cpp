// A command's argument object as the page may send it, decoded for the inputs of every kind:
// each call is answered exactly once, with the decoded values or the one form of decoding
// failure.

#include <memory>

#include "commands/dispatcher.h"
#include "fuzz.h"
#include "store/item_commands.h"

using namespace oskelt;

namespace {

class InlinePool final : public Executor {
 public:
  void run(std::function<void()> task) override { task(); }
};

struct Decoded {
  ItemWrite item;
  std::vector<ItemWrite> items;
  bool autostart = false;
  Settings settings;
};

enum class Reads { item, settings, items };

// The command whose inputs are read, and which reads them.
struct Command {
  const char* name;
  Runs runs;
  Reads reads;
};
const Command COMMANDS[] = {
    {"item_put", Runs::call, Reads::item}, {"save_settings", Runs::pool, Reads::settings}, {"items_put", Runs::call, Reads::items}};

bool item_as_read(const Json& args, const ItemWrite& got) {
  if (!args.is_object()) return false;
  if (args.at("kind") != got.kind || args.at("data") != got.data) return false;
  const auto id = args.find("id");
  if (got.id ? id == args.end() || *id != *got.id : id != args.end() && !id->is_null()) return false;
  const auto deleted = args.find("deleted");
  return deleted == args.end() || deleted->is_null() ? !got.deleted : *deleted == got.deleted;
}

bool decodes_as_read(const Json& args, const Decoded& got, Reads reads) {
  if (!args.is_object()) return false;
  switch (reads) {
    case Reads::settings: return args.at("autostart") == got.autostart;
    case Reads::item: return item_as_read(args, got.item);
    case Reads::items: break;
  }
  const Json& list = args.at("items");
  if (!list.is_array() || list.size() != got.items.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!item_as_read(list[i], got.items[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the command and whether the call carried bytes instead of JSON.
  const bool bytes_payload = (data[0] & 0x0e) == 0x0e;
  const Command& command = COMMANDS[(data[0] & 1) ? 1 : (data[0] & 0x10) ? 2 : 0];
  auto args = parse_json_text(fuzz::text_of(data + 1, size - 1));
  if (!args) return 0;

  InlinePool pool;
  Dispatcher dispatcher(pool);
  Decoded got;
  const std::string name = command.name;
  dispatcher.add(name, command.runs, [&](ArgReader& reader) {
    switch (command.reads) {
      case Reads::settings:
        got.settings = reader.settings("settings");
        got.autostart = reader.boolean("autostart");
        break;
      case Reads::item: got.item = read_write(reader); break;
      case Reads::items:
        reader.each("items", [&](ArgReader& element) { got.items.push_back(read_write(element)); });
        break;
    }
    return reader.failed() ? reader.failure() : Answer::null();
  });
  int answers = 0;
  Answer answer;
  InvokeMessage message;
  message.cmd = name;
  message.args = *args;
  message.bytes_payload = bytes_payload;
  message.answer = [&](Answer a) { ++answers, answer = std::move(a); };
  FUZZ_CHECK(dispatcher.invoke_handler(std::move(message)));
  FUZZ_CHECK(answers == 1);
  if (answer.ok) {
    FUZZ_CHECK(!bytes_payload);
    FUZZ_CHECK(decodes_as_read(*args, got, command.reads));
  } else {
    FUZZ_CHECK(answer.text.starts_with("invalid args `"));
    FUZZ_CHECK(answer.text.find("` for command `" + name + "`: ") != std::string::npos);
    FUZZ_CHECK(is_valid_utf8(answer.text));
  }
  return 0;
}
