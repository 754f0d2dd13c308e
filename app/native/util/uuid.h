#pragma once

#include <optional>
#include <string>

#include "util/random.h"

namespace oskelt {

// A version-4 UUID in its 36-character lower-case form; nothing when the source fails.
std::optional<std::string> new_uuid_v4(RandomSource& random);

}  // namespace oskelt
