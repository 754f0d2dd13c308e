// oskelt-harness: runs the core with the test facilities and answers one JSON request per line
// on standard input ({"id": 7, "cmd": "item_put", "args": {...}}) with one JSON line per answer
// and per event on standard output. A test tool, not part of the program.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "commands/command_table.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/os_random.h"
#include "setup.h"

using namespace oskelt;

namespace {

std::mutex out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class LineEvents final : public EventSink {
 public:
  void emit_event(std::string_view event, const nlohmann::json& payload) override {
    write_line("{\"event\":" + json_quote(event) + ",\"payload\":" + to_compact(payload) + "}");
  }
};

std::string answer_line(const Json& id, const Answer& answer) {
  return "{\"id\":" + to_compact(id) + (answer.ok ? ",\"ok\":" + answer.text : ",\"err\":" + json_quote(answer.text)) + "}";
}

std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "oskelt-harness-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path config_dir, data_dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--config") config_dir = argv[i + 1];
    else if (flag == "--data") data_dir = argv[i + 1];
  }
  if (config_dir.empty()) config_dir = make_temp_dir();
  if (data_dir.empty()) data_dir = make_temp_dir();

  LineEvents events;
  SystemClock clock;
  OsRandom random;
  test::MemoryCredentials credentials;
  TokenKeeper tokens(credentials);
  test::FakeShortcuts shortcuts;
  test::FakeAutostart autostart;
  Facilities fx{&events, &clock, &random, &tokens};
  fx.shortcuts = &shortcuts;
  fx.autostart = &autostart;

  auto setup = build_core(config_dir, data_dir, fx);
  if (!setup) {
    std::cerr << setup.error() << "\n";
    return 1;
  }
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, setup->core);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json request = Json::parse(line, nullptr, false);
    if (!request.is_object()) {
      write_line("{\"id\":null,\"err\":\"request is not a JSON object\"}");
      continue;
    }
    const Json id = request.value("id", Json());
    if (request.contains("harness")) {
      write_line(answer_line(id, Answer::fail("unknown harness request")));
      continue;
    }
    InvokeMessage message;
    message.cmd = request.value("cmd", "");
    message.args = request.value("args", Json::object());
    message.answer = [id](Answer answer) { write_line(answer_line(id, answer)); };
    const std::string cmd = message.cmd;
    if (!dispatcher.invoke_handler(std::move(message)))
      write_line(answer_line(id, Answer::fail("Command " + cmd + " not found")));
  }
  return 0;
}
