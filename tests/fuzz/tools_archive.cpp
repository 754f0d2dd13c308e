// The tools archive unpacked into a fresh folder: whatever the archive holds, nothing lands
// outside the folder and no link is made.

#include "fuzz.h"
#include "phone/tools_archive.h"

using namespace oskelt;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path sandbox = fuzz::scratch_folder() / "archive";
  const fs::path folder = sandbox / "out";
  fs::remove_all(sandbox);
  fs::create_directories(folder);
  const auto unpacked = unpack_tools_archive(fuzz::text_of(data, size), folder);
  if (!unpacked) FUZZ_CHECK(!unpacked.error().empty());
  for (const auto& entry : fs::directory_iterator(sandbox)) FUZZ_CHECK(entry.path() == folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    FUZZ_CHECK(!entry.is_symlink());
    FUZZ_CHECK(entry.is_regular_file() || entry.is_directory());
  }
  fs::remove_all(sandbox);
  return 0;
}
