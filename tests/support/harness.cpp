// oskelt-harness: runs the core with the test facilities and answers one JSON request per line
// on standard input ({"id": 7, "cmd": "item_put", "args": {...}}) with one JSON line per answer
// and per event on standard output. {"harness": "notifications"} answers the notifications
// shown so far ([{"title":…,"body":…}]), {"harness": "clipboard"} the clipboard's text (null
// before any copy). The worker loops run with the program's waits unless shortened:
//   --sync-idle-ms N  --sync-settle-ms N  --sync-request-ms N  --reminder-period-ms N
//   --default-server URL (the built-in server address, e.g. a test server on 127.0.0.1)
//   --model-source "URL [base=SHA256] [small=SHA256]" (where speech models are downloaded from,
//     and the digests of test models), as OSKELT_MODEL_SOURCE takes it
// The microphone is the PulseAudio server of the environment (PULSE_SERVER).
// A test tool, not part of the program.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "command_table.h"
#include "dictation/models.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/os_random.h"
#include "platform/linux/posix_processes.h"
#include "platform/linux/pulse_capture.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/xdg_user_dirs.h"
#include "setup.h"
#include "state/model_source.h"
#include "sync/server_address.h"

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
  void emit_event(std::string_view event, const nlohmann::ordered_json& payload) override {
    write_line("{\"event\":" + json_quote(event) + ",\"payload\":" + to_compact(payload) + "}");
  }
};

// The harness's facilities: the real clock, random source, Documents folder, processes and
// microphone; recording fakes for the rest.
struct HarnessFacilities {
  LineEvents events;
  SystemClock clock;
  OsRandom random;
  test::MemoryCredentials credentials;
  TokenKeeper tokens{credentials};
  test::RecordingNotifier notifier;
  test::MemoryClipboard clipboard;
  XdgUserDirs user_dirs;
  test::FakeShortcuts shortcuts;
  test::FakeAutostart autostart;
  PosixProcesses processes;
  PulseCapture audio;
};

std::string answer_line(const Json& id, const Answer& answer) {
  return "{\"id\":" + to_compact(id) + (answer.ok ? ",\"ok\":" + answer.text : ",\"err\":" + json_quote(answer.text)) + "}";
}

std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "oskelt-harness-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

Answer harness_request(const std::string& what, const HarnessFacilities& facilities) {
  if (what == "notifications") {
    Json shown = Json::array();
    for (const auto& n : facilities.notifier.shown()) shown.push_back({{"title", n.title}, {"body", n.body}});
    return Answer::value(shown);
  }
  if (what == "clipboard") {
    const auto text = facilities.clipboard.text();
    return Answer::value(text ? Json(*text) : Json());
  }
  return Answer::fail("unknown harness request");
}

std::chrono::milliseconds millis(const char* text) { return std::chrono::milliseconds(std::stol(text)); }

}  // namespace

int main(int argc, char** argv) {
  // A request of a megabyte (a long list of items) is read by blocks, not character by character.
  std::ios::sync_with_stdio(false);
  std::filesystem::path config_dir, data_dir;
  std::string model_source;
  WorkerTimings timings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--config") config_dir = argv[i + 1];
    else if (flag == "--data") data_dir = argv[i + 1];
    else if (flag == "--sync-idle-ms") timings.sync.idle_wait = millis(argv[i + 1]);
    else if (flag == "--sync-settle-ms") timings.sync.settle = millis(argv[i + 1]);
    else if (flag == "--sync-request-ms") timings.sync.request_limit = millis(argv[i + 1]);
    else if (flag == "--reminder-period-ms") timings.reminder.period = millis(argv[i + 1]);
    else if (flag == "--default-server") override_default_server(argv[i + 1]);
    else if (flag == "--model-source") model_source = argv[i + 1];
  }
  if (config_dir.empty()) config_dir = make_temp_dir();
  if (data_dir.empty()) data_dir = make_temp_dir();

  HarnessFacilities facilities;
  auto setup = build_core(config_dir, data_dir, facilities_of(facilities));
  if (!setup) {
    std::cerr << setup.error() << "\n";
    return 1;
  }
  if (!model_source.empty()) {
    auto source = parse_model_source(model_source);
    if (!source) {
      std::cerr << source.error() << "\n";
      return 1;
    }
    setup->core->dictation.model_source = std::move(*source);
  }
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, setup->core);
  start_model_preload(setup->core);
  const Workers workers = start_workers(*setup, timings);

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
      write_line(answer_line(id, harness_request(request.value("harness", ""), facilities)));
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
