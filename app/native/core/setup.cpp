#include "setup.h"

#include "state/model_source.h"
#include "state/tools_release.h"
#include "util/files.h"

namespace oskelt {

Result<CoreSetup> build_core(const std::filesystem::path& config_dir, const std::filesystem::path& data_dir,
                             const Facilities& facilities) {
  const auto settings_path = config_dir / "settings.json";
  Settings settings = load_settings_file(settings_path, *facilities.tokens);
  // The database goes nowhere another user can reach, a link to such a folder included.
  if (auto folder = make_private_folder(data_dir); !folder)
    return Error{"dossier de données " + data_dir.string() + " : " + folder.error()};
  auto store = open_store(data_dir);
  if (!store) return Error{"base locale : " + store.error()};
  auto release = tools_release_from_environment();
  if (!release) return Error{release.error()};
  auto model_source = model_source_from_environment();
  if (!model_source) return Error{model_source.error()};

  auto [sender, receiver] = make_wake_channel();
  auto core = std::make_shared<Core>();
  core->fx = facilities;
  core->settings_path = settings_path;
  core->phone_state.tools_dir = data_dir / "scrcpy";
  core->phone_state.processes = facilities.processes;
  core->phone_state.release = std::move(*release);
  core->data_dir = data_dir;
  core->dictation.model_source = std::move(*model_source);
  *core->settings.lock() = std::move(settings);
  *core->db.lock() = std::move(*store);
  *core->sync_trigger.lock() = std::move(sender);
  (void)write_settings_file(*core);  // a read-only folder still starts, with the settings in memory
  return CoreSetup{std::move(core), std::make_shared<WakeReceiver>(std::move(receiver))};
}

Workers::~Workers() {
  for (auto& thread : threads_) thread.request_stop();
  // The sync loop ends once no sender is left; Core holds the only one.
  if (core_) *core_->sync_trigger.lock() = WakeSender{};
  threads_.clear();
}

Workers start_workers(const CoreSetup& setup, const WorkerTimings& timings) {
  Workers workers(setup.core);
  workers.add(std::jthread([core = setup.core, wake = setup.sync_wake, t = timings.sync](std::stop_token stop) {
    sync_loop(*core, *wake, t, stop);
  }));
  workers.add(std::jthread([core = setup.core, t = timings.reminder](std::stop_token stop) {
    reminder_loop(*core, t, stop);
  }));
  return workers;
}

}  // namespace oskelt
