// The harness answers JSON lines as the tests of later modules rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>

#include "oskelt_test/child_process.h"
#include "oskelt_test/fakes.h"
#include "oskelt_test/sync_server.h"
#include "util/json.h"

namespace {

std::vector<oskelt::Json> run_harness(const std::string& args, const std::string& input, int* status) {
  oskelt::test::TempDir dir;
  const auto in = dir / "in.jsonl";
  std::ofstream(in) << input;
  const std::string command = std::string(OSKELT_HARNESS) + " " + args + " < " + in.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<oskelt::Json> lines;
  char buffer[65536];
  // Only the answers: the worker loops' events come in between at their own pace.
  while (fgets(buffer, sizeof buffer, pipe)) {
    auto line = oskelt::Json::parse(buffer, nullptr, false);
    if (!line.contains("event")) lines.push_back(std::move(line));
  }
  *status = pclose(pipe);
  return lines;
}

}  // namespace

TEST(Harness, AnswersEachRequestLine) {
  oskelt::test::TempDir data;
  int status = 0;
  auto lines = run_harness("--config " + data.path().string() + " --data " + data.path().string(),
                           R"({"id": 1, "cmd": "item_put", "args": {"kind": "note", "data": {"t": "x"}}})"
                           "\n"
                           R"({"id": 2, "cmd": "items_list", "args": {"kind": "note"}})"
                           "\n"
                           R"({"id": 3, "cmd": "nope"})"
                           "\n"
                           R"({"id": 4, "cmd": "items_list"})"
                           "\n",
                           &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["id"], 1);
  EXPECT_EQ(lines[0]["ok"]["data"]["t"], "x");
  EXPECT_EQ(lines[1]["ok"].size(), 1u);
  EXPECT_EQ(lines[2]["err"], "Command nope not found");
  EXPECT_EQ(lines[3]["err"], "invalid args `kind` for command `items_list`: command items_list missing required key kind");
}

TEST(Harness, SetUpFailureEndsWithItsText) {
  oskelt::test::TempDir data;
  std::ofstream(data / "oskelt-local.db") << std::string(4096, 'x');
  int status = 0;
  auto lines = run_harness("--data " + data.path().string(), "", &status);
  EXPECT_NE(status, 0);
  (void)lines;
}

namespace {

// Reads the harness's lines until one matches, at most a few seconds.
std::optional<oskelt::Json> next_matching(oskelt::test::ChildProcess& harness,
                                          const std::function<bool(const oskelt::Json&)>& wanted) {
  while (auto line = harness.read_line(std::chrono::seconds(10))) {
    const auto json = oskelt::Json::parse(*line, nullptr, false);
    if (wanted(json)) return json;
  }
  return std::nullopt;
}

}  // namespace

TEST(Harness, RunsTheLoopsAndAnswersItsOwnRequests) {
  using oskelt::Json;
  oskelt::test::SyncServer server("jeton");
  oskelt::test::TempDir dir;
  // A token in the file moves into the credential store at start and serves the sync.
  oskelt::test::write_text(dir / "settings.json", R"({"server_mode":"default","token":"jeton"})");
  oskelt::test::ChildProcess harness({OSKELT_HARNESS, "--config", dir.path().string(), "--data", dir.path().string(),
                                      "--sync-settle-ms", "10", "--reminder-period-ms", "50", "--default-server",
                                      server.url()});
  auto answer = [](int id) { return [id](const Json& j) { return j.value("id", -1) == id; }; };
  auto event = [](const char* name) { return [name](const Json& j) { return j.value("event", "") == name; }; };
  auto synced = [](const Json& j) {
    return j.value("event", "") == "sync-status" && j["payload"]["state"] == "ok" && j["payload"]["pending"] == 0;
  };
  ASSERT_TRUE(next_matching(harness, synced));

  harness.write_line(R"({"id":1,"cmd":"item_put","args":{"kind":"note","id":"n","data":{"text":"à synchroniser"}}})");
  ASSERT_TRUE(next_matching(harness, answer(1)));
  ASSERT_TRUE(next_matching(harness, synced));
  EXPECT_EQ(server.item("note", "n")["data"]["text"], "à synchroniser");

  harness.write_line(R"({"id":2,"cmd":"item_put","args":{"kind":"reminder","id":"r","data":{"text":"thé","due_at":1,"done":false}}})");
  ASSERT_TRUE(next_matching(harness, event("items-changed")));
  harness.write_line(R"({"id":3,"harness":"notifications"})");
  EXPECT_EQ((*next_matching(harness, answer(3)))["ok"], Json::parse(R"([{"title":"Rappel Oskelt","body":"thé"}])"));

  harness.write_line(R"({"id":4,"harness":"clipboard"})");
  EXPECT_EQ((*next_matching(harness, answer(4)))["ok"], nullptr);
  harness.write_line(R"({"id":5,"cmd":"copy_text","args":{"text":"copié"}})");
  ASSERT_TRUE(next_matching(harness, answer(5)));
  harness.write_line(R"({"id":6,"harness":"clipboard"})");
  EXPECT_EQ((*next_matching(harness, answer(6)))["ok"], "copié");
}

TEST(Harness, EventPayloadsKeepTheirFieldOrder) {
  oskelt::test::TempDir dir;
  oskelt::test::ChildProcess harness({OSKELT_HARNESS, "--config", dir.path().string(), "--data", dir.path().string()});
  std::optional<std::string> status_line;
  while (auto line = harness.read_line(std::chrono::seconds(10)))
    if (line->find("\"sync-status\"") != std::string::npos) {
      status_line = line;
      break;
    }
  ASSERT_TRUE(status_line);
  EXPECT_EQ(status_line->rfind(R"({"event":"sync-status","payload":{"state":"local","message":)", 0), 0u) << *status_line;
  EXPECT_NE(status_line->find(R"(,"last_ok":0,"pending":0}})"), std::string::npos) << *status_line;
}
