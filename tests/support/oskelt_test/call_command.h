#pragma once
// Calls a command as the shell does and waits for its one answer (pool commands included).

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands/dispatcher.h"

namespace oskelt::test {

// Nothing when the name is not a registered command (the shell answers "Command x not found").
inline std::optional<Answer> call_command(Dispatcher& dispatcher, const std::string& cmd,
                                          const Json& args = Json::object(), bool bytes_payload = false) {
  auto answered = std::make_shared<std::promise<Answer>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  InvokeMessage message{cmd, args, bytes_payload, [answered, answers](Answer a) {
                          // A second answer would throw here: the promise is set once.
                          if (++*answers == 1) answered->set_value(std::move(a));
                          else throw std::logic_error("answered twice");
                        }};
  if (!dispatcher.invoke_handler(std::move(message))) return std::nullopt;
  return answered->get_future().get();
}

}  // namespace oskelt::test
