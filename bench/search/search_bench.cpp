// search_bench: figures for the file search.
//   (a) search_files on a synthetic 400,000-entry index, median and 99th percentile per query
//       length, beside F = one memmem pass of the first token over all folded names;
//   (b) build_index on a synthetic folder tree beside fd and find walking it alike;
//   (c) the index's memory per entry beside the bytes of the strings it holds.
// Usage: search_bench [tree-entries (200000)] [tree-folder (/tmp/oskelt-bench-tree-N)]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <thread>
#include <string>

#include "core.h"
#include "fold/fold.h"
#include "oskelt_test/plain_search.h"
#include "oskelt_test/synthetic_index.h"
#include "search/index.h"
#include "search/search.h"

using namespace oskelt;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double ms_since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The floor: every folded name holding the token, found with memmem over the one buffer,
// moving to the next name after each hit.
std::size_t memmem_pass(std::string_view folds, std::string_view token) {
  std::size_t hits = 0, pos = 0;
  while (pos < folds.size()) {
    const char* at = static_cast<const char*>(memmem(folds.data() + pos, folds.size() - pos, token.data(), token.size()));
    if (!at) break;
    ++hits;
    const char* end = static_cast<const char*>(std::memchr(at, '\0', folds.data() + folds.size() - at));
    pos = static_cast<std::size_t>((end ? end : at) - folds.data()) + 1;
  }
  return hits;
}

std::size_t string_bytes(const FileIndex& index) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const IndexEntry e = index.entry(i);
    bytes += e.name.size() + e.name_fold.size() + e.path.size() + e.folder_fold.size() + e.folder.size();
  }
  return bytes;
}

void print_memory(const char* what, const FileIndex& index) {
  const double n = static_cast<double>(index.size());
  const double held = static_cast<double>(index.memory_bytes()) / n, strings = static_cast<double>(string_bytes(index)) / n;
  std::printf("  %-22s %8zu entries: %6.1f bytes/entry held, %6.1f bytes/entry of strings, ratio %.2f\n", what,
              index.size(), held, strings, held / strings);
}

bool check_against_plain(const FileIndex& index, std::mt19937& random, int queries) {
  for (int q = 0; q < queries; ++q) {
    const std::string query = test::synthetic_query(index, random);
    if (search_index(index, query, test::kSyntheticNow, test::kSyntheticHome) !=
        test::plain_search(index, query, test::kSyntheticNow, test::kSyntheticHome)) {
      std::printf("MISMATCH with the plain search for the query \"%s\"\n", query.c_str());
      return false;
    }
  }
  return true;
}

void bench_search() {
  std::printf("(a) search_files on a synthetic index\n");
  const FileIndex index = test::synthetic_index(400'000, 1);
  std::mt19937 random(2);
  if (!check_against_plain(index, random, 150)) std::exit(1);
  std::printf("  150 random queries answered exactly as the plain search answers them\n");

  struct Set {
    const char* label;
    std::size_t chars;
    bool two_tokens;
  } sets[] = {{"1 char", 1, false}, {"2 chars", 2, false}, {"4 chars", 4, false}, {"8 chars", 8, false},
              {"two tokens", 0, true}};
  for (const auto& set : sets) {
    std::vector<std::string> queries;
    while (queries.size() < 200) {
      std::string q = set.two_tokens ? test::synthetic_query(index, random, 3) + " " + test::synthetic_query(index, random, 3)
                                     : test::synthetic_query(index, random, set.chars);
      if (query_tokens(q).size() == (set.two_tokens ? 2u : 1u)) queries.push_back(std::move(q));
    }
    // The timed queries are checked too, before any time is trusted.
    for (const auto& q : queries)
      if (search_index(index, q, test::kSyntheticNow, test::kSyntheticHome) !=
          test::plain_search(index, q, test::kSyntheticNow, test::kSyntheticHome)) {
        std::printf("MISMATCH with the plain search for the query \"%s\"\n", q.c_str());
        std::exit(1);
      }
    std::vector<double> search_ms, floor_ms, ratios;
    std::size_t sink = 0;
    for (const auto& q : queries) {
      const std::string first = query_tokens(q).front();
      auto start = Steady::now();
      sink += memmem_pass(index.folds(), first);
      const double f = ms_since(start);
      start = Steady::now();
      sink += search_index(index, q, test::kSyntheticNow, test::kSyntheticHome).size();
      const double s = ms_since(start);
      floor_ms.push_back(f);
      search_ms.push_back(s);
      ratios.push_back(s / f);
    }
    std::printf("  %-10s search median %6.2f ms, p99 %6.2f ms | F median %5.2f ms | search/F median %5.1f, p99 %5.1f%s\n",
                set.label, percentile(search_ms, 0.5), percentile(search_ms, 0.99), percentile(floor_ms, 0.5),
                percentile(ratios, 0.5), percentile(ratios, 0.99), sink ? "" : " ");
  }
  std::printf("(c) memory\n");
  print_memory("synthetic index", index);
}

// A tree of `entries` files and folders with the synthetic names, made once and kept.
void make_tree(const fs::path& root, std::size_t entries) {
  if (fs::exists(root / ".complete")) return;
  fs::remove_all(root);
  fs::create_directories(root);
  std::mt19937 random(3);
  std::deque<std::pair<fs::path, int>> folders{{root, 0}};
  std::size_t made = 0;
  while (made < entries && !folders.empty()) {
    auto [folder, depth] = folders.front();
    folders.pop_front();
    for (unsigned k = 5 + random() % 30; k > 0 && made < entries; --k, ++made) {
      const int fd = open((folder / test::synthetic_name(random, true)).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      if (fd >= 0) close(fd);
    }
    for (unsigned k = (depth < 14 ? 1 + random() % 4 : 0); k > 0 && made < entries; --k, ++made) {
      const fs::path sub = folder / test::synthetic_name(random, false);
      if (mkdir(sub.c_str(), 0755) == 0) folders.emplace_back(sub, depth + 1);
    }
    if (folders.empty()) folders.emplace_back(root, 0);
  }
  std::FILE* done = std::fopen((root / ".complete").c_str(), "w");
  if (done) std::fclose(done);
}

double time_command(const std::string& command) {
  std::vector<double> runs;
  for (int k = 0; k < 5; ++k) {
    const auto start = Steady::now();
    if (std::system(command.c_str()) != 0) return -1;
    runs.push_back(ms_since(start));
  }
  return percentile(runs, 0.5);
}

void bench_build(std::size_t entries, const fs::path& root) {
  std::printf("(b) build_index on a folder tree (%s)\n", root.c_str());
  make_tree(root, entries);
  unsetenv("HOME");
  unsetenv("USERPROFILE");
  unsetenv("APPDATA");
  unsetenv("ProgramData");
  Core core;
  std::vector<double> runs;
  for (int k = 0; k < 6; ++k) {  // the first warms the caches
    const auto start = Steady::now();
    build_index(core, {root.string()});
    if (k) runs.push_back(ms_since(start));
  }
  const double ours = percentile(runs, 0.5);
  std::string fd_excludes = " --exclude '.*' --exclude '~*' --exclude '[Dd][Ee][Ss][Kk][Tt][Oo][Pp].[Ii][Nn][Ii]'";
  std::string find_prunes = " \\( -name '.*' -o -name '~*' -o -iname desktop.ini";
  for (const char* name : {"node_modules", "appdata", "$recycle.bin", "target", "__pycache__", "venv",
                           "system volume information"}) {
    fd_excludes += std::string(" --exclude '") + name + "'";
    find_prunes += std::string(" -o -type d -iname '") + name + "'";
  }
  find_prunes += " \\) -prune -o -print";
  const std::string fd = "fdfind --no-ignore --ignore-case --max-depth 13" + fd_excludes + " . '" + root.string() + "' > /dev/null";
  const std::string fd1 = "fdfind -j1 --no-ignore --ignore-case --max-depth 13" + fd_excludes + " . '" + root.string() + "' > /dev/null";
  const std::string find = "find '" + root.string() + "' -mindepth 1 -maxdepth 13" + find_prunes + " > /dev/null";
  time_command(fd);
  const double fd_ms = time_command(fd), fd1_ms = time_command(fd1), find_ms = time_command(find);
  const std::size_t n = core.index.read()->size();
  std::printf("  build_index %8.1f ms for %zu entries (one thread, lstat of every entry, names folded)\n", ours, n);
  std::printf("  fd          %8.1f ms  -> build/fd    %.2f   (fd on %u threads)\n", fd_ms, ours / fd_ms,
              std::thread::hardware_concurrency());
  std::printf("  fd -j1      %8.1f ms  -> build/fd-j1 %.2f\n", fd1_ms, ours / fd1_ms);
  std::printf("  find        %8.1f ms  -> build/find  %.2f\n", find_ms, ours / find_ms);
  print_memory("index of the tree", *core.index.read());
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200'000;
  const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/oskelt-bench-tree-" + std::to_string(entries));
  bench_search();
  bench_build(entries, root);
  return 0;
}
