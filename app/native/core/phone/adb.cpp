#include "phone/adb.h"

#include <thread>

#include "phone/phone_tools.h"
#include "util/json.h"
#include "util/text.h"

namespace oskelt {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* NOT_FOUND =
    "Téléphone introuvable : active « Débogage sans fil » sur le téléphone et vérifie qu'il est sur le même "
    "Wi-Fi que ce PC";

bool is_wireless(std::string_view serial) {
  return serial.find("_adb-tls-connect") != std::string_view::npos || serial.find(':') != std::string_view::npos;
}

// The usable device of a list line: its second field is exactly "device".
std::optional<DeviceCandidate> usable_device(std::string_view line) {
  const auto fields = split_unicode_space(line);
  if (fields.size() < 2 || fields[1] != "device") return std::nullopt;
  return DeviceCandidate{fields[0], is_wireless(fields[0])};
}

std::optional<PhoneConnection> device_from_list(const std::string& output) {
  std::optional<DeviceCandidate> chosen;
  bool after_header = false;
  for (auto line : split_lines(output)) {
    if (!after_header) {
      after_header = line.starts_with("List of devices");
      continue;
    }
    if (!chosen) chosen = usable_device(line);
    else chosen = pick_device(*chosen, line);
  }
  if (!chosen) return std::nullopt;
  PhoneConnection found{chosen->serial, std::nullopt};
  if (chosen->serial.find(':') != std::string::npos) found.address = chosen->serial;
  return found;
}

bool connected(PhoneState& phone, const std::string& target) {
  auto out = run_adb(phone, {"connect", target}, 8);
  return out && out->find("connected to") != std::string::npos;
}

std::optional<PhoneConnection> announced_phone(PhoneState& phone) {
  auto services = run_adb(phone, {"mdns", "services"}, 8);
  if (!services) return std::nullopt;
  for (auto line : split_lines(*services)) {
    if (line.find("_adb-tls-connect") == std::string_view::npos) continue;
    const auto fields = split_unicode_space(line);
    if (fields.empty()) continue;
    if (connected(phone, fields.back())) return PhoneConnection{fields.back(), fields.back()};
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> run_adb(PhoneState& phone, const std::vector<std::string>& args, int limit_seconds) {
  if (!phone.processes) return Error{"adb ne démarre pas : aucun lanceur de programmes"};
  const ProcessSpec spec{adb_path(phone), args, phone.tools_dir, {}};
  RunOutcome run = phone.processes->run(spec, std::chrono::seconds(limit_seconds));
  switch (run.end) {
    case RunOutcome::End::not_started: return Error{"adb ne démarre pas : " + run.error};
    case RunOutcome::End::wait_failed: return Error{run.error};
    case RunOutcome::End::timed_out: return Error{"Le téléphone ne répond pas"};
    case RunOutcome::End::exited: break;
  }
  std::string text;
  if (is_valid_utf8(run.out)) text = std::move(run.out);
  if (is_valid_utf8(run.err)) text += run.err;
  return text;
}

DeviceCandidate pick_device(DeviceCandidate current, std::string_view line) {
  const auto later = usable_device(line);
  if (!later || (current.wireless && !later->wireless)) return current;
  return *later;
}

Result<PhoneConnection> connect_phone(PhoneState& phone, const std::string& saved_address) {
  std::lock_guard adb(phone.adb_lock);
  if (auto started = run_adb(phone, {"start-server"}, 20); !started) return Error{started.error()};
  const auto deadline = SteadyClock::now() + phone.limits.search_deadline;
  bool saved_tried = false;
  for (;;) {
    if (auto devices = run_adb(phone, {"devices"}, 10))
      if (auto found = device_from_list(*devices)) return *found;
    if (auto found = announced_phone(phone)) return *found;
    if (!saved_address.empty() && !saved_tried) {
      saved_tried = true;
      if (connected(phone, saved_address)) return PhoneConnection{saved_address, saved_address};
    }
    if (SteadyClock::now() > deadline) return Error{NOT_FOUND};
    std::this_thread::sleep_for(phone.limits.search_pause);
  }
}

}  // namespace oskelt
