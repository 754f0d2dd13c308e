// A command's argument object as the page may send it, decoded for the inputs of every kind:
// each call is answered exactly once, with the decoded values or the one form of decoding
// failure.

#include <memory>

#include "commands/dispatcher.h"
#include "fuzz.h"

using namespace oskelt;

namespace {

class InlinePool final : public Executor {
 public:
  void run(std::function<void()> task) override { task(); }
};

struct Decoded {
  std::string kind;
  std::optional<std::string> id;
  Json data;
  bool deleted = false;
  bool autostart = false;
  Settings settings;
};

// The command whose inputs are read, and which reads them.
const std::pair<const char*, Runs> kCommands[] = {{"item_put", Runs::call}, {"save_settings", Runs::pool}};

bool decodes_as_read(const Json& args, const Decoded& got, bool settings_command) {
  if (!args.is_object()) return false;
  if (settings_command) return args.at("autostart") == got.autostart;
  if (args.at("kind") != got.kind || args.at("data") != got.data) return false;
  const auto id = args.find("id");
  if (got.id ? id == args.end() || *id != *got.id : id != args.end() && !id->is_null()) return false;
  const auto deleted = args.find("deleted");
  return deleted == args.end() || deleted->is_null() ? !got.deleted : *deleted == got.deleted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the command and whether the call carried bytes instead of JSON.
  const bool settings_command = data[0] & 1;
  const bool bytes_payload = (data[0] & 0x0e) == 0x0e;
  auto args = parse_json_text(fuzz::text_of(data + 1, size - 1));
  if (!args) return 0;

  InlinePool pool;
  Dispatcher dispatcher(pool);
  Decoded got;
  const auto& [name, runs] = kCommands[settings_command];
  dispatcher.add(name, runs, [&](ArgReader& reader) {
    if (settings_command) {
      got.settings = reader.settings("settings");
      got.autostart = reader.boolean("autostart");
    } else {
      got.kind = reader.text("kind");
      got.id = reader.optional_text("id");
      got.data = reader.any("data");
      got.deleted = reader.optional_bool("deleted");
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
    FUZZ_CHECK(decodes_as_read(*args, got, settings_command));
  } else {
    FUZZ_CHECK(answer.text.starts_with("invalid args `"));
    FUZZ_CHECK(answer.text.find("` for command `" + std::string(name) + "`: ") != std::string::npos);
    FUZZ_CHECK(is_valid_utf8(answer.text));
  }
  return 0;
}
