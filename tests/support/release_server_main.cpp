// oskelt-release-server [--adb-scenario FILE] [--scrcpy-scenario FILE]: the mirroring tool's
// release listing as a process, serving a release archive that carries the fake adb and
// scrcpy, and beside them the scenario files given. Prints one line, the listing's address
// and the archive's SHA-256 (the value OSKELT_SCRCPY_RELEASE takes), then serves until
// standard input closes. A test tool, not part of the program.

#include <iostream>
#include <string>

#include "oskelt_test/release_archive.h"
#include "oskelt_test/release_server.h"
#include "util/files.h"
#include "util/sha256.h"

using namespace oskelt;

int main(int argc, char** argv) {
  std::vector<test::ArchiveEntry> extra;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* name = flag == "--adb-scenario" ? "adb.scenario" : flag == "--scrcpy-scenario" ? "scrcpy.scenario" : nullptr;
    const auto text = read_whole_file(argv[i + 1]);
    if (!name || !text) {
      std::cerr << "oskelt-release-server: cannot use " << flag << " " << argv[i + 1] << "\n";
      return 2;
    }
    extra.push_back({std::string(test::RELEASE_TOP) + "/" + name, *text});
  }
  const std::string archive = test::make_archive(test::release_entries(extra));
  test::ReleaseServer server;
  server.publish(archive);
  std::cout << server.listing_url() << " " << sha256_hex(archive) << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
