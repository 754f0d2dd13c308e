#pragma once
// Pairing, mirroring and forgetting the phone, its status, and the cleanup at exit.
// pair_phone and mirror_phone run on blocking-pool threads and report their stages as
// "phone-progress"; phone_status, phone_forget and stop_phone_on_exit run on the main thread.
// Settings are read and changed under the settings lock, released before any slow work;
// phone_status holds `mirror_child` inside the settings lock, nothing takes them the other way.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "state/core.h"
#include "util/result.h"

namespace oskelt {

struct PhoneStatus {
  bool installed = false;
  bool paired = false;
  bool running = false;
};
nlohmann::ordered_json phone_status_to_json(const PhoneStatus& status);

struct ProgressPayload {
  std::string label;
};
// Sends "phone-progress" to the page; without an event sink nothing is sent.
void emit_phone_progress(EventSink* events, const ProgressPayload& payload);
void report_phone_progress(Core& core, const std::string& label);

// "Téléphone associé", or the user's error text.
Result<std::string> pair_phone(Core& core, const std::string& addr, const std::string& code);
// "Écran du téléphone ouvert" or "La fenêtre du téléphone est déjà ouverte", or the error
// text ("NOT_PAIRED" when no phone is paired).
Result<std::string> mirror_phone(Core& core);
bool is_mirroring(PhoneState& phone);
PhoneStatus phone_status(Core& core);
void phone_forget(Core& core);
// At exit: the mirroring window is told to end (without waiting), then adb's server is
// stopped when the tools are there. Nothing without a Core.
void stop_phone_on_exit(Core* core);

// adb's answer to "pair": true on "Successfully paired", else the user's error text.
Result<bool> judge_pairing(const std::string& output);

// The first line of the text holding "ERROR".
std::optional<std::string> first_error_line(std::string_view text);

}  // namespace oskelt
