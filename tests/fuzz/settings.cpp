// settings.json as it may be found on disk: it always loads (defaults when unusable), and what
// is loaded is written and read back unchanged.

#include <fstream>

#include "fuzz.h"
#include "platform/credential_store.h"
#include "state/settings.h"
#include "state/token.h"
#include "util/files.h"

using namespace oskelt;

namespace {

class MemoryStore final : public CredentialStore {
 public:
  Result<std::string> read() override { return secret; }
  Result<bool> write(const std::string& value) override { return secret = value, true; }
  std::string secret = "saved-token";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::scratch_folder() / "settings.json";
  FUZZ_CHECK(write_whole_file(path, std::string(fuzz::text_of(data, size))));
  MemoryStore store;
  TokenKeeper tokens(store);
  Settings loaded = load_settings_file(path, tokens);
  FUZZ_CHECK(!loaded.token.empty());

  const std::string text = settings_file_text(loaded);
  FUZZ_CHECK(is_valid_utf8(text));
  FUZZ_CHECK(write_whole_file(path, text));
  Settings again = load_settings_file(path, tokens);
  FUZZ_CHECK(again == loaded);
  // The same record through the reader save_settings uses.
  const auto parsed = parse_json_text(text);
  FUZZ_CHECK(parsed);
  const auto from_value = settings_from_json_value(*parsed);
  FUZZ_CHECK(from_value);
  loaded.token.clear();
  FUZZ_CHECK(*from_value == loaded);
  return 0;
}
