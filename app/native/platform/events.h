#pragma once
// Events pushed from the native side to the page ("sync-status", "items-changed", ...).
// Callable from any thread. The payload is ordered so that records keep their field order;
// a plain JSON value converts to it with its keys in byte order.

#include <string_view>

#include <nlohmann/json.hpp>

namespace oskelt {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit_event(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

}  // namespace oskelt
