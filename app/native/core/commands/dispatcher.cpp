#include "commands/dispatcher.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "util/identity.h"

namespace oskelt {

const std::array<std::string_view, 31> COMMAND_NAMES = {
    "get_settings",  "save_settings", "items_list",      "item_put",       "items_put",
    "sync_now",      "sync_status",   "test_server",     "export_note",    "copy_text",
    "read_clipboard", "search_files", "launch_app",      "open_path",      "open_url",
    "reveal_path",   "file_icon",     "reindex_files",   "dictation_start", "dictation_cancel",
    "dictation_stop", "dictation_models", "dictate",     "phone_status",   "phone_pair",
    "phone_mirror",  "phone_forget",  "hide_bar",        "quit_app",       "app_version",
    "flush_done"};

void ArgReader::fail(const char* key, const std::string& reason) {
  error_ = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + reason;
}

const Json* ArgReader::lookup(const char* key, bool required) {
  if (failed()) return nullptr;
  if (bytes_payload_) {
    fail(key, "command " + std::string(command_) + " expected a value for key " + key +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  const auto it = args_.is_object() ? args_.find(key) : args_.end();
  if (it == args_.end()) {
    if (required) fail(key, "command " + std::string(command_) + " missing required key " + key);
    return nullptr;
  }
  return &*it;
}

std::string ArgReader::text(const char* key) {
  const Json* v = lookup(key, true);
  if (!v) return {};
  auto r = read_string(*v);
  if (!r) return fail(key, r.error()), std::string();
  return std::move(*r);
}

std::optional<std::string> ArgReader::optional_text(const char* key) {
  const Json* v = lookup(key, false);
  if (!v || v->is_null()) return std::nullopt;
  auto r = read_string(*v);
  if (!r) return fail(key, r.error()), std::nullopt;
  return std::move(*r);
}

Json ArgReader::any(const char* key) {
  const Json* v = lookup(key, true);
  return v ? *v : Json();
}

bool ArgReader::boolean(const char* key) {
  const Json* v = lookup(key, true);
  if (!v) return false;
  auto r = read_bool(*v);
  if (!r) return fail(key, r.error()), false;
  return *r;
}

bool ArgReader::optional_bool(const char* key) {
  const Json* v = lookup(key, false);
  if (!v || v->is_null()) return false;
  auto r = read_bool(*v);
  if (!r) return fail(key, r.error()), false;
  return *r;
}

std::optional<std::int64_t> ArgReader::optional_i64(const char* key) {
  const Json* v = lookup(key, false);
  if (!v || v->is_null()) return std::nullopt;
  auto r = read_i64(*v);
  if (!r) return fail(key, r.error()), std::nullopt;
  return *r;
}

Settings ArgReader::settings(const char* key) {
  const Json* v = lookup(key, true);
  if (!v) return {};
  auto r = settings_from_json_value(*v);
  if (!r) return fail(key, r.error()), Settings();
  return std::move(*r);
}

void ArgReader::each(const char* key, const std::function<void(ArgReader&)>& read) {
  const Json* v = lookup(key, true);
  if (!v) return;
  if (!v->is_array()) return fail(key, invalid_type(*v, "a sequence"));
  for (const Json& element : *v) {
    if (!element.is_object()) return fail(key, invalid_type(element, "a map"));
    ArgReader fields(command_, element, false);
    read(fields);
    if (fields.failed()) {
      error_ = std::move(fields.error_);
      return;
    }
  }
}

void Dispatcher::add(std::string_view name, Runs runs, CommandBody body, bool null_when_aborted) {
  const auto known = std::find(COMMAND_NAMES.begin(), COMMAND_NAMES.end(), name);
  if (known == COMMAND_NAMES.end() || find(name))
    throw std::logic_error("not a command of the table, or registered twice: " + std::string(name));
  by_length_[name.size()].push_back({*known, runs, std::move(body), null_when_aborted,
                                     runs == Runs::latest ? std::make_shared<std::atomic<std::uint64_t>>(0) : nullptr});
}

const Dispatcher::Command* Dispatcher::find(std::string_view name) const {
  if (name.size() < 7 || name.size() >= by_length_.size()) return nullptr;
  for (const auto& command : by_length_[name.size()])
    if (command.name == name) return &command;
  return nullptr;
}

bool Dispatcher::invoke_handler(InvokeMessage message) {
  const Command* command = find(message.cmd);
  if (!command) return false;
  if (command->runs != Runs::call) {
    // Numbered here, in the order the calls arrive, not in the order the pool starts them.
    CallTicket ticket;
    if (command->latest) ticket = {command->latest, command->latest->fetch_add(1) + 1};
    run_on_pool(*command, std::move(message), std::move(ticket));
    return true;
  }
  ArgReader args(command->name, message);
  message.answer(command->body(args));
  return true;
}

bool Dispatcher::invoke_with_text(InvokeMessage message, std::string_view args_text) {
  auto args = parse_json_text(args_text);
  if (args) {
    message.args = std::move(*args);
    return invoke_handler(std::move(message));
  }
  if (!find(message.cmd)) return false;
  message.answer(Answer::fail("unreadable args for command `" + message.cmd + "`: " + args.error()));
  return true;
}

void Dispatcher::run_on_pool(const Command& command, InvokeMessage message, CallTicket ticket) {
  const unsigned long id = next_task_id_++;
  auto shared = std::make_shared<InvokeMessage>(std::move(message));
  pool_.run([command = command, shared, id, ticket = std::move(ticket)] {
    Answer answer;
    try {
      ArgReader args(command.name, *shared, ticket);
      answer = command.body(args);
    } catch (const std::exception& e) {
      answer = command.null_when_aborted ? Answer::null()
                                         : Answer::fail("task " + std::to_string(id) + " failed: " + e.what());
    } catch (...) {
      answer = command.null_when_aborted ? Answer::null() : Answer::fail("task " + std::to_string(id) + " failed");
    }
    shared->answer(std::move(answer));
  });
}

void add_version_command(Dispatcher& dispatcher) {
  dispatcher.add("app_version", Runs::call, [](ArgReader&) { return Answer::value(Json(APP_VERSION)); });
}

}  // namespace oskelt
