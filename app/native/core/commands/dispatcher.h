#pragma once
// The native end of the page's commands. The shell hands every call of the page to
// invoke_handler on its event-loop thread, one at a time; a command runs inside the call or,
// for the four long ones and the file search, as a task on the blocking pool. Every call that is recognised is
// answered exactly once; an unknown name is left to the shell ("Command x not found").

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/executor.h"
#include "state/settings.h"
#include "util/json.h"

namespace oskelt {

// A command's answer: a JSON text that resolves the page's promise, or an error text that
// rejects it.
struct Answer {
  bool ok = true;
  std::string text;

  static Answer json_text(std::string text) { return {true, std::move(text)}; }
  static Answer value(const Json& v) { return {true, to_compact(v)}; }
  static Answer value(const nlohmann::ordered_json& v) { return {true, to_compact(v)}; }
  static Answer null() { return {true, "null"}; }
  static Answer fail(std::string text) { return {false, std::move(text)}; }
};

using AnswerChannel = std::function<void(Answer)>;

struct InvokeMessage {
  std::string cmd;
  Json args = Json::object();  // the argument object
  bool bytes_payload = false;  // the call carried raw bytes instead of JSON
  AnswerChannel answer;
};

// One call of a command that runs as the latest of its calls: whether a newer call of the same
// command has arrived since. Without a counter, never.
struct CallTicket {
  std::shared_ptr<const std::atomic<std::uint64_t>> latest;
  std::uint64_t mine = 0;

  bool superseded() const { return latest && latest->load(std::memory_order_relaxed) != mine; }
};

// Decodes a command's arguments in order; after the first failure every read gives a default
// and failure() holds the text to answer.
class ArgReader {
 public:
  ArgReader(std::string_view command, const InvokeMessage& message, CallTicket ticket = {})
      : ArgReader(command, message.args, message.bytes_payload) {
    ticket_ = std::move(ticket);
  }

  std::string text(const char* key);
  std::optional<std::string> optional_text(const char* key);
  Json any(const char* key);
  bool boolean(const char* key);
  bool optional_bool(const char* key);
  std::optional<std::int64_t> optional_i64(const char* key);
  Settings settings(const char* key);
  // The key's array of objects, each handed in order to `read` as a reader of its own keys; the
  // first failure, of the array or inside an element, is this reader's and ends the reading.
  void each(const char* key, const std::function<void(ArgReader&)>& read);

  bool failed() const { return error_.has_value(); }
  Answer failure() const { return Answer::fail(*error_); }
  // A body that runs as the latest of its calls may give up once this holds: its answer is no
  // longer wanted. Any thread.
  bool superseded() const { return ticket_.superseded(); }

 private:
  ArgReader(std::string_view command, const Json& args, bool bytes_payload)
      : command_(command), args_(args), bytes_payload_(bytes_payload) {}
  // The key's value, or nothing (with the failure recorded when the key is required).
  const Json* lookup(const char* key, bool required);
  void fail(const char* key, const std::string& reason);

  std::string_view command_;
  const Json& args_;
  bool bytes_payload_;
  std::optional<std::string> error_;
  CallTicket ticket_;
};

using CommandBody = std::function<Answer(ArgReader&)>;

// Inside the call on the event-loop thread; as a task on the blocking pool; or on the pool as
// the latest of its calls, each call superseding those made before it (ArgReader::superseded).
enum class Runs { call, pool, latest };

// The names of the 31 commands; only these can ever be registered.
extern const std::array<std::string_view, 31> COMMAND_NAMES;

class Dispatcher {
 public:
  explicit Dispatcher(Executor& pool) : pool_(pool) {}

  // Registers a command of the table. `null_when_aborted`: a pool command whose work ends
  // abnormally answers null instead of an error text.
  void add(std::string_view name, Runs runs, CommandBody body, bool null_when_aborted = false);

  // True when the name is a registered command: it has answered or will answer.
  bool invoke_handler(InvokeMessage message);
  // As invoke_handler, with the page's argument text read into the message's args first; a
  // text that cannot be read refuses the call with the reader's complaint, whatever the command.
  bool invoke_with_text(InvokeMessage message, std::string_view args_text);

 private:
  struct Command {
    std::string_view name;
    Runs runs;
    CommandBody body;
    bool null_when_aborted;
    // For Runs::latest: the number of the newest call.
    std::shared_ptr<std::atomic<std::uint64_t>> latest;
  };
  const Command* find(std::string_view name) const;
  void run_on_pool(const Command& command, InvokeMessage message, CallTicket ticket);

  Executor& pool_;
  // Indexed by name length: only lengths 7 to 16 hold names.
  std::array<std::vector<Command>, 17> by_length_;
  std::atomic<unsigned long> next_task_id_{1};
};

// The dispatcher's own command.
void add_version_command(Dispatcher& dispatcher);

}  // namespace oskelt
