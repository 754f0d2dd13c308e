#pragma once
// The mirroring tools adb and scrcpy at the top of the tools folder, and their installation:
// on first use the release archive is fetched from the release listing, checked against the
// pinned SHA-256 digest, unpacked into the temporary folder scrcpy.tmp beside the tools
// folder, which replaces the tools folder only once it holds both programs. Runs on the
// caller's thread (a blocking-pool thread); a second call while one installs waits for it
// under `tools_lock` and then finds the tools in place, so the temporary folder has one user.

#include <filesystem>
#include <functional>
#include <string>

#include "state/phone_state.h"
#include "util/result.h"

namespace oskelt {

// Receives each French status label to show.
using PhoneProgress = std::function<void(const std::string& label)>;

std::filesystem::path adb_path(const PhoneState& phone);
std::filesystem::path scrcpy_path(const PhoneState& phone);
// Both programs exist (anything whose metadata can be read), adb looked at first.
bool phone_tools_installed(const PhoneState& phone);

// Installs the tools unless they are there; the error is the user's text.
Result<bool> ensure_phone_tools(PhoneState& phone, const PhoneProgress& report);

}  // namespace oskelt
