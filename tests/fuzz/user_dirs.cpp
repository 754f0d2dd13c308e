// user-dirs.dirs as the user (or a tool) may have written it: the documents folder it names is
// absolute; a text naming none gives nothing.

#include "fuzz.h"
#include "platform/linux/xdg_user_dirs.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::filesystem::path home = "/home/someone";
  const auto found = documents_from_user_dirs(text, home);
  if (text.find("XDG_DOCUMENTS_DIR=") == std::string_view::npos) FUZZ_CHECK(!found);
  if (!found) return 0;
  FUZZ_CHECK(found->is_absolute());
  return 0;
}
