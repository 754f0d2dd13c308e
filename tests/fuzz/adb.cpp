// adb's answers as a phone (or anything on the network announcing itself) may make them: the
// device list, the wireless debugging announcements, the answers to "connect" and to "pair".
// The search answers a serial that is a field of what adb said, or the one "not found" text;
// pairing succeeds on adb's words only, and otherwise says why in readable text.

#include "fuzz.h"
#include "phone/adb.h"
#include "phone/phone.h"
#include "util/text.h"

using namespace oskelt;

namespace {

// adb as a program whose standard output the input sets, per subcommand.
class ScriptedAdb final : public ProcessRunner {
 public:
  std::string devices, services, connect;
  std::vector<std::string> connected_to;

  RunOutcome run(const ProcessSpec& spec, std::chrono::milliseconds) override {
    RunOutcome outcome;
    outcome.end = RunOutcome::End::exited;
    outcome.exit_code = 0;
    const std::string& command = spec.args.at(0);
    if (command == "devices") outcome.out = devices;
    else if (command == "mdns") outcome.out = services;
    else if (command == "connect") outcome.out = connect, connected_to.push_back(spec.args.at(1));
    return outcome;
  }
  Result<std::unique_ptr<RunningProcess>> start(const ProcessSpec&, const std::filesystem::path&) override {
    return Error{"not here"};
  }
};

bool is_field_of(std::string_view text, const std::string& word) {
  for (auto line : split_lines(text))
    for (const std::string& field : split_unicode_space(line))
      if (field == word) return true;
  return false;
}

void check_search(std::string_view devices, std::string_view services, std::string_view connect,
                  std::string_view saved) {
  ScriptedAdb adb;
  adb.devices = devices, adb.services = services, adb.connect = connect;
  PhoneState phone;
  phone.processes = &adb;
  phone.limits.search_deadline = std::chrono::milliseconds(0);  // one pass
  phone.limits.search_pause = std::chrono::milliseconds(0);
  const auto found = connect_phone(phone, std::string(saved));
  for (const std::string& target : adb.connected_to)
    FUZZ_CHECK(target == saved || is_field_of(services, target));
  if (!found) {
    FUZZ_CHECK(found.error().starts_with("Téléphone introuvable : "));
    return;
  }
  FUZZ_CHECK(!found->serial.empty());
  FUZZ_CHECK(is_field_of(devices, found->serial) || found->serial == saved || is_field_of(services, found->serial));
  if (found->address) FUZZ_CHECK(*found->address == found->serial);
}

void check_pairing(const std::string& answer) {
  const auto judged = judge_pairing(answer);
  if (judged) {
    FUZZ_CHECK(answer.find("Successfully paired") != std::string::npos);
    return;
  }
  FUZZ_CHECK(judged.error().starts_with("Code incorrect") || judged.error().starts_with("Association impossible : "));
  FUZZ_CHECK(judged.error().find('\n') == std::string::npos);
  // adb's output reaches here only when it is UTF-8 (run_adb drops a stream that is not).
  if (is_valid_utf8(answer)) FUZZ_CHECK(is_valid_utf8(judged.error()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::text_of(data, size);
  const auto devices = fuzz::take_field(rest), services = fuzz::take_field(rest);
  const auto connect = fuzz::take_field(rest), saved = fuzz::take_field(rest);
  check_search(devices, services, connect, saved);
  check_pairing(std::string(rest));
  return 0;
}
