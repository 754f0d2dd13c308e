// typing_tree: makes a home folder of about N files and folders for the typing benchmark, once
// (a finished tree is marked and kept): the usual folders (Documents, Images/Photos,
// Documents/Projets, Téléchargements…), below them trees of made-up French and English names
// with accents, ages spread over four years with a few recent ones, and one file named
// zzsentinel.txt deep down.
// Usage: typing_tree HOME [entries (398000)]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <random>
#include <string>

#include "oskelt_test/synthetic_index.h"

namespace fs = std::filesystem;

namespace {

const char* const TOP[] = {"Documents",          "Documents/Projets", "Documents/Factures", "Documents/Impôts 2023",
                           "Documents/École",    "Images",            "Images/Photos",      "Images/Photos/Vacances été",
                           "Téléchargements",    "Musique",           "Bureau",             "Vidéos"};

void set_age(const fs::path& p, std::mt19937& random, std::time_t now) {
  // One entry in ten changed within the month, the others over four years.
  const std::time_t age = random() % 10 == 0 ? random() % (20 * 86400) : 40 * 86400 + random() % (4 * 365 * 86400);
  const timespec times[2] = {{now - age, 0}, {now - age, 0}};
  utimensat(AT_FDCWD, p.c_str(), times, 0);
}

bool make_file(const fs::path& p) {
  const int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return std::fprintf(stderr, "usage: typing_tree HOME [entries]\n"), 2;
  const fs::path home = argv[1];
  const std::size_t entries = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 398'000;
  if (fs::exists(home / ".tree-complete")) return 0;
  fs::remove_all(home);
  std::mt19937 random(26);
  const std::time_t now = std::time(nullptr);
  std::deque<std::pair<fs::path, int>> folders;
  for (const char* top : TOP) {
    fs::create_directories(home / top);
    folders.emplace_back(home / top, 1);
  }
  std::size_t made = std::size(TOP);
  fs::path sentinel_folder;
  while (made < entries) {
    auto [folder, depth] = folders.front();
    folders.pop_front();
    for (unsigned k = 5 + random() % 30; k > 0 && made < entries; --k) {
      const fs::path file = folder / oskelt::test::synthetic_name(random, true);
      if (make_file(file)) set_age(file, random, now), ++made;
    }
    for (unsigned k = depth < 9 ? 1 + random() % 4 : 0; k > 0 && made < entries; --k) {
      const fs::path sub = folder / oskelt::test::synthetic_name(random, false);
      if (mkdir(sub.c_str(), 0755) == 0) folders.emplace_back(sub, depth + 1), ++made;
    }
    if (depth >= 6 && sentinel_folder.empty()) sentinel_folder = folder;
    if (folders.empty())
      for (const char* top : TOP) folders.emplace_back(home / top, 1);
  }
  make_file(sentinel_folder / "zzsentinel.txt");
  // The folders' ages last: adding entries changed them.
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (e.is_directory()) set_age(e.path(), random, now);
  std::FILE* done = std::fopen((home / ".tree-complete").c_str(), "w");
  if (done) std::fclose(done);
  std::printf("%zu entries under %s\n", made + 1, home.c_str());
  return 0;
}
