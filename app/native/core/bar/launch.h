#pragma once
// What the program decides from its start: the "--hidden" argument and the invoke key that
// the page's bridge presents with every call.

#include <optional>
#include <string>
#include <vector>

#include "platform/random.h"

namespace oskelt {

inline constexpr int WELCOME_DELAY_MS = 700;

// True at the first argument (the program path included) equal to "--hidden", byte for byte.
bool started_hidden(const std::vector<std::string>& args);

// 16 random bytes written as 20 characters (Z85); nothing when the source cannot be read.
std::optional<std::string> make_invoke_key(RandomSource& random);

}  // namespace oskelt
