#pragma once
// The speech models: their files in "<data>/models", the one-time download from the model
// source (through a ".part" file renamed only when complete and of the expected digest), the
// digest check of every file before whisper.cpp reads it, loading a file into a whisper context
// that stays in DictationState between dictations, and the start-up preload.
// ensure_dictation_model may run on several threads at once; the `model` lock is held only to
// compare names and store the result, never while downloading or loading.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/events.h"
#include "state/core.h"
#include "state/dictation_state.h"
#include "util/result.h"

namespace oskelt {

struct DictationProgress {
  std::uint32_t percent = 0;
  std::string label;
};

// The model's file; a name of no entry gives the base file.
std::filesystem::path model_path(const std::filesystem::path& data_dir, std::string_view name);

// The loaded context for that name, downloading and loading its file first when needed.
Result<WhisperContextRef> ensure_dictation_model(DictationState& state, EventSink* events,
                                                 const std::filesystem::path& data_dir, const std::string& name);

// Emits "dictation-progress"; a failure to emit is ignored.
void emit_dictation_progress(EventSink* events, const DictationProgress& progress);

// Loads the chosen model when its file is already there; never downloads, reports nothing.
void preload_dictation_model(Core& core);
// Runs the preload on a detached thread of its own.
void start_model_preload(std::shared_ptr<Core> core);

// The dictation_models answer: one {"id", "size", "present"} per model, in table order.
nlohmann::ordered_json dictation_models(const std::filesystem::path& data_dir);

}  // namespace oskelt
