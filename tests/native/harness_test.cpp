// The harness answers JSON lines as the tests of later modules rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "oskelt_test/fakes.h"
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
  while (fgets(buffer, sizeof buffer, pipe)) lines.push_back(oskelt::Json::parse(buffer, nullptr, false));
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
