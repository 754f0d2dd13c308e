#pragma once
// What the program decides from its start: the "--hidden" argument and the invoke key that
// the page's bridge presents with every call.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/random.h"

namespace oskelt {

inline constexpr int WELCOME_DELAY_MS = 700;

// True at the first argument (the program path included) equal to "--hidden", byte for byte.
bool started_hidden(const std::vector<std::string>& args);

// 16 random bytes written as 20 characters (Z85); nothing when the source cannot be read.
std::optional<std::string> make_invoke_key(RandomSource& random);

// What a later start hands to the running program: one line of compact JSON
// {"args":[...],"cwd":"...","startup_id":"..."} and its newline, HAND_OVER_MAX bytes at most. The
// startup id is the launcher's, for the running program to complete its startup notification.
inline constexpr std::size_t HAND_OVER_MAX = 64 * 1024;

struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
  std::string startup_id;
  bool operator==(const HandOver&) const = default;
};

// The hand-over line within HAND_OVER_MAX: the arguments that do not fit are left out (a second
// start shows the bar whatever its command line), and the startup id, then the working folder,
// when they alone are too long.
std::string hand_over_line(const std::vector<std::string>& args, std::string cwd, std::string startup_id);
// The line as received, up to its newline if any: what is not an object, an array of texts under
// "args" or a text under "cwd" or "startup_id" counts as missing.
HandOver read_hand_over(std::string_view line);

}  // namespace oskelt
