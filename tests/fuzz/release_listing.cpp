// The release listing of the mirroring tools: an asset, or one of the texts the user is shown.

#include "fuzz.h"
#include "state/tools_release.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto asset = release_asset(fuzz::text_of(data, size));
  if (asset) return 0;
  const std::string& text = asset.error();
  FUZZ_CHECK(text == "Version Linux de scrcpy introuvable" || text == "Lien de téléchargement manquant" ||
             fuzz::is_reader_failure(text));
  return 0;
}
