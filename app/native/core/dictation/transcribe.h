#pragma once
// Ending a recording and turning it into text: the captured signal is brought to 16 kHz, the
// chosen speech model is made ready, whisper.cpp runs on it in the chosen language, and a
// transcript that is one of the phrases the model invents on silence counts as no speech.
// Runs on the blocking pool; several transcriptions may share the loaded context at once.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/core.h"
#include "util/result.h"

namespace oskelt {

inline constexpr std::uint32_t TARGET_RATE = 16'000;
inline constexpr std::size_t SINGLE_SEGMENT_LIMIT = 400'000;  // 25 s at 16 kHz
// whisper.cpp runs on the hardware's threads, at most this many (4 when the count is unknown).
inline constexpr unsigned MAX_THREADS = 8;

inline constexpr std::array<std::string_view, 7> JUNK_PHRASES = {
    "[Musique]",
    "[musique]",
    "(musique)",
    "[BLANK_AUDIO]",
    "Sous-titres réalisés par la communauté d'Amara.org",
    "Sous-titrage ST' 501",
    "Merci d'avoir regardé cette vidéo !",
};

// The mono signal at `rate` brought to 16 kHz: spans of input averaged when downsampling, the
// latest input repeated when upsampling.
std::vector<float> resample_to_16k(std::span<const float> input, std::uint32_t rate);

// The joined segment texts, trimmed; empty when the whole is a junk phrase (ASCII case ignored).
std::string finish_transcript(std::string_view joined);

// The work of dictation_stop: the transcript (possibly empty) or the text for the user.
Result<std::string> stop_and_transcribe(Core& core);

}  // namespace oskelt
