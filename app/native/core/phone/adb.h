#pragma once
// adb from the tools folder, and the search for the paired phone. run_adb takes no lock;
// connect_phone holds `adb_lock` for its whole search. Both block the calling thread (a
// blocking-pool thread, or the main thread for phone_forget and the exit).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/phone_state.h"
#include "util/result.h"

namespace oskelt {

// adb's standard output followed by its standard error (a stream that is not valid UTF-8
// adds nothing); adb's exit code is never looked at. Past the limit adb is killed and the
// call fails with "Le téléphone ne répond pas".
Result<std::string> run_adb(PhoneState& phone, const std::vector<std::string>& args, int limit_seconds);

struct DeviceCandidate {
  std::string serial;
  bool wireless = false;  // the serial holds "_adb-tls-connect" or a colon

  bool operator==(const DeviceCandidate&) const = default;
};

// One step over the lines of adb's device list after the first usable one: a later usable
// device replaces the choice unless the choice is wireless and the later one is not.
DeviceCandidate pick_device(DeviceCandidate current, std::string_view line);

struct PhoneConnection {
  std::string serial;                  // what the mirroring tool is given
  std::optional<std::string> address;  // IP address and port, worth remembering
};

// Looks at adb's devices, then at the phones announcing wireless debugging, then at the saved
// address (empty: none), pass after pass until a pass ends past the search deadline.
Result<PhoneConnection> connect_phone(PhoneState& phone, const std::string& saved_address);

}  // namespace oskelt
