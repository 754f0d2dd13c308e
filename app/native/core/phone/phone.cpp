#include "phone/phone.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "phone/adb.h"
#include "phone/phone_tools.h"
#include "util/files.h"
#include "util/json.h"
#include "util/text.h"

namespace oskelt {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Trimmed, then without the spaces typed inside (192.168.1.42 : 37155, 123 456).
std::string cleaned(const std::string& text) {
  std::string out = trim_unicode_space(text);
  std::erase(out, ' ');
  return out;
}

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void remember_address(Core& core, const PhoneConnection& found) {
  if (!found.address) return;
  core.settings.lock()->phone_addr = *found.address;
  (void)write_settings_file(core);  // only a shortcut for the next search: memory is enough
}

std::string erase_all(std::string text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

std::string failed_start_text(const std::filesystem::path& log) {
  std::string text = read_whole_file(log).value_or("");
  if (!is_valid_utf8(text)) text.clear();
  const std::string line = first_error_line(text).value_or("erreur inconnue");
  return "La duplication n'a pas démarré : " + trim_unicode_space(erase_all(line, "ERROR:"));
}

// Empties (or creates) the log the mirroring tool writes to.
Result<bool> empty_log(const std::filesystem::path& log) {
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Error{std::strerror(errno)};
  ::close(fd);
  return true;
}

ProcessSpec scrcpy_spec(const PhoneState& phone, const std::string& serial, bool audio, bool screen_off) {
  ProcessSpec spec{scrcpy_path(phone),
                   {"-s", serial, "--window-title=Téléphone", "--stay-awake", "--video-bit-rate=8M"},
                   phone.tools_dir,
                   {{"ADB", std::filesystem::absolute(adb_path(phone)).string()}}};
  if (!audio) spec.args.push_back("--no-audio");
  if (screen_off) spec.args.push_back("--turn-screen-off");
  return spec;
}

// Starts the mirroring tool and watches it for a moment: a tool that fails to reach the phone
// ends quickly, with its reason in the log.
Result<std::string> start_mirroring(PhoneState& phone, const std::string& serial, bool audio, bool screen_off) {
  const auto log = phone.tools_dir / "scrcpy.log";
  if (auto emptied = empty_log(log); !emptied) return Error{emptied.error()};
  if (!phone.processes) return Error{"scrcpy ne démarre pas : aucun lanceur de programmes"};
  auto started = phone.processes->start(scrcpy_spec(phone, serial, audio, screen_off), log);
  if (!started) return Error{"scrcpy ne démarre pas : " + started.error()};
  std::unique_ptr<RunningProcess> child = std::move(*started);

  const auto began = SteadyClock::now();
  while (SteadyClock::now() - began < phone.limits.watch) {
    const auto ended = child->try_wait();
    if (ended && *ended) {
      if (**ended == 0) return std::string("Écran du téléphone ouvert");
      return Error{failed_start_text(log)};
    }
    std::this_thread::sleep_for(phone.limits.watch_poll);
  }
  *phone.mirror_child.lock() = std::move(child);
  return std::string("Écran du téléphone ouvert");
}

}  // namespace

nlohmann::ordered_json phone_status_to_json(const PhoneStatus& status) {
  nlohmann::ordered_json out;
  out["installed"] = status.installed;
  out["paired"] = status.paired;
  out["running"] = status.running;
  return out;
}

void emit_phone_progress(EventSink* events, const ProgressPayload& payload) {
  if (events) events->emit_event("phone-progress", nlohmann::ordered_json{{"label", payload.label}});
}

void report_phone_progress(Core& core, const std::string& label) { emit_phone_progress(core.fx.events, {label}); }

Result<std::string> pair_phone(Core& core, const std::string& addr_text, const std::string& code_text) {
  const std::string addr = cleaned(addr_text);
  const std::string code = cleaned(code_text);
  if (addr.find(':') == std::string::npos)
    return Error{"Indique l'adresse IP et le port affichés sur le téléphone, par exemple 192.168.1.42:37155"};
  if (code.size() != 6) return Error{"Le code d'association fait 6 chiffres"};
  PhoneState& phone = core.phone_state;
  const auto report = [&core](const std::string& label) { report_phone_progress(core, label); };
  if (auto tools = ensure_phone_tools(phone, report); !tools) return Error{tools.error()};

  report("Association…");
  Result<std::string> paired = [&] {
    std::lock_guard adb(phone.adb_lock);
    (void)run_adb(phone, {"start-server"}, 20);
    return run_adb(phone, {"pair", addr, code}, 25);
  }();
  if (!paired) return Error{paired.error()};
  if (auto judged = judge_pairing(*paired); !judged) return Error{judged.error()};
  core.settings.lock()->phone_paired = true;
  // The phone is paired whatever the disk says; the next settings save writes the flag again.
  (void)write_settings_file(core);

  report("Connexion…");
  // The pairing stands even when the phone cannot be found right now.
  if (auto found = connect_phone(phone, "")) remember_address(core, *found);
  return std::string("Téléphone associé");
}

Result<std::string> mirror_phone(Core& core) {
  bool paired, audio, screen_off;
  std::string saved_address;
  {
    auto settings = core.settings.lock();
    paired = settings->phone_paired;
    saved_address = settings->phone_addr;
    audio = settings->phone_audio;
    screen_off = settings->phone_screen_off;
  }
  if (!paired) return Error{"NOT_PAIRED"};
  PhoneState& phone = core.phone_state;
  if (is_mirroring(phone)) return std::string("La fenêtre du téléphone est déjà ouverte");
  const auto report = [&core](const std::string& label) { report_phone_progress(core, label); };
  if (auto tools = ensure_phone_tools(phone, report); !tools) return Error{tools.error()};

  report("Recherche du téléphone sur le Wi-Fi…");
  auto found = connect_phone(phone, saved_address);
  if (!found) return Error{found.error()};
  remember_address(core, *found);

  report("Ouverture de l'écran du téléphone…");
  if (is_mirroring(phone)) return std::string("Écran du téléphone ouvert");
  return start_mirroring(phone, found->serial, audio, screen_off);
}

bool is_mirroring(PhoneState& phone) {
  auto child = phone.mirror_child.lock();
  if (!*child) return false;
  const auto ended = (*child)->try_wait();
  return ended && !*ended;
}

PhoneStatus phone_status(Core& core) {
  PhoneStatus status;
  status.installed = phone_tools_installed(core.phone_state);
  auto settings = core.settings.lock();
  status.paired = settings->phone_paired;
  status.running = is_mirroring(core.phone_state);
  return status;
}

void phone_forget(Core& core) {
  {
    auto settings = core.settings.lock();
    settings->phone_paired = false;
    settings->phone_addr.clear();
  }
  (void)write_settings_file(core);  // the next settings save writes it again
  if (phone_tools_installed(core.phone_state)) (void)run_adb(core.phone_state, {"disconnect"}, 5);
}

void stop_phone_on_exit(Core* core) {
  if (!core) return;
  PhoneState& phone = core->phone_state;
  {
    auto child = phone.mirror_child.lock();
    if (*child) (*child)->terminate();
    child->reset();
  }
  if (phone_tools_installed(phone)) (void)run_adb(phone, {"kill-server"}, 3);
}

Result<bool> judge_pairing(const std::string& output) {
  if (output.find("Successfully paired") != std::string::npos) return true;
  if (ascii_lower(output).find("wrong password") != std::string::npos ||
      output.find("protocol fault") != std::string::npos)
    return Error{"Code incorrect ou expiré : relance « Associer avec un code » sur le téléphone"};
  const std::string trimmed = trim_unicode_space(output);
  const auto lines = split_lines(trimmed);
  return Error{"Association impossible : " + (lines.empty() ? std::string("pas de réponse") : std::string(lines[0]))};
}

std::optional<std::string> first_error_line(std::string_view text) {
  for (auto line : split_lines(text))
    if (line.find("ERROR") != std::string_view::npos) return std::string(line);
  return std::nullopt;
}

}  // namespace oskelt
