// Built into the program under AddressSanitizer only. Qt WebEngine deletes some of its own
// objects with another size than they were made with, which AddressSanitizer reports as
// new-delete-type-mismatch when the page goes at quit. That report, raised from inside Qt's
// libraries, is let through; every other report still ends the program, as it would by default.

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The report's kind is on its ERROR line; frame #1 of the first stack is the code that called
// operator delete.
bool is_qt_delete_mismatch(const char* report) {
  if (!std::strstr(report, "ERROR: AddressSanitizer: new-delete-type-mismatch")) return false;
  const char* caller = std::strstr(report, "\n    #1 ");
  if (!caller) return false;
  const char* end = std::strchr(caller + 1, '\n');
  const char* qt = std::strstr(caller, "/libQt6");
  return qt && (!end || qt < end);
}

void on_report(const char* report) {
  if (is_qt_delete_mismatch(report)) return;
  std::fflush(stderr);
  std::_Exit(1);  // AddressSanitizer's own exit code
}

// Reports that could go on (allocator checks) come to on_report, which decides; checks compiled
// into the code always end the program.
struct InstallFilter {
  InstallFilter() { __asan_set_error_report_callback(on_report); }
} install_filter;

}  // namespace

extern "C" const char* __asan_default_options() { return "halt_on_error=0"; }
