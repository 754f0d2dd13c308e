// oskelt-sync-server [--token T]: the sync test server as a process. Prints its address on
// one line, then serves until standard input closes. A test tool, not part of the program.

#include <iostream>
#include <string>

#include "oskelt_test/sync_server.h"

int main(int argc, char** argv) {
  std::string token = "jeton-test";
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--token") token = argv[i + 1];
  oskelt::test::SyncServer server(token);
  std::cout << server.url() << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
