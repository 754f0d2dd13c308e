#pragma once
// Events pushed from the native side to the page ("sync-status", "items-changed", ...).
// Callable from any thread.

#include <string_view>

#include <nlohmann/json.hpp>

namespace oskelt {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit_event(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace oskelt
