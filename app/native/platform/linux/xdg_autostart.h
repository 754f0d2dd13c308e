#pragma once
// Autostart through an XDG autostart entry (~/.config/autostart/, named after the application
// id) whose Exec line starts the program with "--hidden". The entry's presence is the state,
// unless the desktop switched it off in the entry (Hidden=true, X-GNOME-Autostart-enabled=false).

#include <filesystem>

#include "platform/autostart.h"

namespace oskelt {

class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::filesystem::path entry, std::filesystem::path program)
      : entry_(std::move(entry)), program_(std::move(program)) {}

  // $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) joined with the entry's name.
  static std::filesystem::path default_entry_path();

  Result<bool> is_enabled() override;
  Result<bool> enable() override;
  Result<bool> disable() override;

  // At start: an existing entry whose Exec names another program (an old build tree, a
  // moved install) is written again for this one, switched off if it was. No entry: nothing
  // to do.
  Result<bool> follow_program();

 private:
  // The entry, ending with `kept` (the off keys of the entry it replaces) when not empty.
  Result<bool> write_entry(const std::string& kept);

  std::filesystem::path entry_;
  std::filesystem::path program_;
};

// The Exec value that runs the program with its arguments: each quoted and escaped as the
// desktop entry format asks, so no character of the path can change what is run.
std::string desktop_exec_line(const std::filesystem::path& program, const std::string& arg);

}  // namespace oskelt
