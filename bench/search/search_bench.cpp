// search_bench: figures for the file search, each beside its goal.
//   (a) search_files on a synthetic 400,000-entry index per query class, timed side by side with
//       F, memmem passes over all folded names: for the plain classes (1 character, 2 to 8
//       characters, synonym rows, several words) one pass of the folded query, goal search/F at
//       most 2 at p99; for the shapes users also type or paste (repeated letters, many short
//       words, punctuation, pasted sentences) one pass per distinct word, goal at most 3;
//       Then the words typed in the bar, every prefix a search, timed elapsed as search_files
//       runs them (goal: at most 3 ms each, what a keystroke leaves the search);
//   (b) build_index on a synthetic folder tree beside fd (goal: at most 1.5x) and find;
//   (c) the index's memory per entry beside the bytes of the strings it holds;
//   (d) the index as the process holds it: the resident growth at the first build_index of the
//       tree and over five rebuilds, beside the strings' size (goal: at most 2x the strings
//       after the first build, no growth over the rebuilds). Measured first, in a fresh process.
// A sample of the queries is checked against the plain search before any time is trusted.
// Usage: search_bench [tree-entries (200000; 0 leaves (b) out)] [tree-folder (/tmp/oskelt-bench-tree-N)]

#include <fcntl.h>
#include <time.h>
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

#include "fold/fold.h"
#include "oskelt_test/plain_search.h"
#include "oskelt_test/synthetic_index.h"
#include "search/index.h"
#include "search/search.h"
#include "state/core.h"
#include "util/text.h"

using namespace oskelt;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double ms_since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The calling thread's processor time in ms: on a shared machine the time others take from it
// does not count.
double thread_cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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
  std::printf("  %-22s of which the character counts (repeated letters): %zu bytes/entry\n", "",
              sizeof(*index.char_counts()));
}

// The process's resident bytes now (statm: code, data and what malloc holds, all touched pages).
std::size_t resident_bytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, resident = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu %lu", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The peak resident bytes so far (VmHWM).
std::size_t peak_resident_bytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  std::size_t kib = 0;
  char line[256];
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1) break;
  if (status) std::fclose(status);
  return kib * 1024;
}

constexpr double PLAIN_GOAL = 2.0;   // search / F at p99, plain classes
constexpr double SHAPED_GOAL = 3.0;  // the same, shaped classes
constexpr double BUILD_GOAL = 1.5;   // build / fd
constexpr double RESIDENT_GOAL = 2.0;  // resident growth / strings after the first build
constexpr int REBUILDS = 5;
constexpr int QUERIES_PER_CLASS = 200;
constexpr int CHECKED_PER_CLASS = 10;
// The page's share of a keystroke's 16 ms left to the search, elapsed.
constexpr double TYPING_GOAL_MS = 3.0;
constexpr int TYPING_ROUNDS = 15;

std::string joined_tokens(std::string_view query) {
  std::string out;
  for (const auto& t : query_tokens(query)) out += (out.empty() ? "" : " ") + t;
  return out;
}

const char* const CLASS_LABELS[] = {"1 char",          "2-8 chars",   "synonym rows", "several words",
                                    "repeated letters", "short words", "punctuation",  "pasted lines"};
constexpr int SHAPED = 4;  // the first shaped class

// F for a query of a shaped class: each distinct word found once.
std::size_t distinct_words_pass(std::string_view folds, std::string_view query) {
  std::vector<std::string> seen;
  std::size_t hits = 0;
  for (auto& t : query_tokens(query))
    if (std::find(seen.begin(), seen.end(), t) == seen.end()) hits += memmem_pass(folds, t), seen.push_back(std::move(t));
  return hits;
}

// Queries of one class, drawn from the synthetic index.
std::vector<std::string> class_queries(const FileIndex& index, std::mt19937& random, int which) {
  static const char* const SYNONYM_QUERIES[] = {"cv",      "CV",       "photos", " Photo ", "photo",
                                                "impots",  "Impôts",   "facture", "Factures", "contrat"};
  std::vector<std::string> out;
  while (out.size() < QUERIES_PER_CLASS) {
    std::string q;
    if (which >= SHAPED) {
      q = test::shaped_query(index, random, static_cast<test::QueryShape>(which - SHAPED));
    } else if (which == 2) {
      q = SYNONYM_QUERIES[out.size() % std::size(SYNONYM_QUERIES)];
    } else if (which == 3) {
      // Two to four words: pieces of names, single letters, initials.
      for (unsigned words = 2 + random() % 3; words > 0; --words)
        q += test::synthetic_query(index, random, random() % 2 ? 1 : 1 + random() % 6) + " ";
    } else {
      q = test::synthetic_query(index, random);
    }
    const auto tokens = query_tokens(q);
    const std::size_t chars = tokens.size() == 1 ? count_chars(tokens[0]) : 0;
    const bool fits = which == 0   ? chars == 1
                      : which == 1 ? chars >= 2 && chars <= 8
                      : which == 2 || which >= SHAPED ? !tokens.empty()
                                                      : tokens.size() >= 2;
    if (fits) out.push_back(std::move(q));
  }
  return out;
}

bool agrees_with_plain(const FileIndex& index, const std::string& query, unsigned threads = 1) {
  if (search_index(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, threads) ==
      test::plain_search(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME))
    return true;
  std::printf("MISMATCH with the plain search for the query \"%s\"\n", query.c_str());
  return false;
}

// The words typed in the bar, each letter a search, as search_files runs them: on the threads it
// gives this index, and on one.
void bench_typing(const FileIndex& index) {
  const unsigned threads = search_threads(index.size());
  std::printf("  typing, each prefix of the word a search as typed (elapsed time, median of %d; search_files on %u"
              " threads, beside one thread and F)\n", TYPING_ROUNDS, threads);
  bool all_met = true;
  for (const char* word : {"e", "eeee", "ra", "photos", "zzsentinel", "rapport 2024"}) {
    double worst = 0;
    std::string worst_prefix;
    double worst_one = 0, worst_f = 0;
    const std::string w = word;
    for (std::size_t n = 1; n <= w.size(); ++n) {
      const std::string prefix = w.substr(0, n);
      if ((prefix.back() & 0xC0) == 0x80 || prefix.back() == ' ') continue;
      if (!agrees_with_plain(index, prefix, threads)) std::exit(1);
      std::vector<double> many, one, f;
      std::size_t sink = 0;
      for (int round = 0; round < TYPING_ROUNDS; ++round) {
        auto start = Steady::now();
        sink += memmem_pass(index.folds(), joined_tokens(prefix));
        f.push_back(ms_since(start));
        start = Steady::now();
        sink += search_index(index, prefix, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, threads).size();
        many.push_back(ms_since(start));
        start = Steady::now();
        sink += search_index(index, prefix, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, 1).size();
        one.push_back(ms_since(start));
      }
      if (const double m = percentile(many, 0.5); m >= worst || !sink)
        worst = m, worst_prefix = prefix, worst_one = percentile(one, 0.5), worst_f = percentile(f, 0.5);
    }
    all_met &= worst <= TYPING_GOAL_MS;
    std::printf("    %-14s slowest prefix %-14s %5.2f ms (goal <= %.1f: %s) | one thread %5.2f ms | F %5.2f ms\n",
                ("\"" + w + "\"").c_str(), ("\"" + worst_prefix + "\"").c_str(), worst, TYPING_GOAL_MS,
                worst <= TYPING_GOAL_MS ? "met" : "NOT MET", worst_one, worst_f);
  }
  std::printf("  typing goals %s\n", all_met ? "met" : "NOT all met");
}

void bench_search() {
  std::printf("(a) search_files on a synthetic index of 400,000 entries, beside F = memmem of the query\n"
              "    (processor time of the thread, best of 5 side by side per query)\n");
  const FileIndex index = test::synthetic_index(400'000, 1);
  std::mt19937 random(2);
  bool all_met = true;
  for (int which = 0; which < static_cast<int>(std::size(CLASS_LABELS)); ++which) {
    const double goal = which >= SHAPED ? SHAPED_GOAL : PLAIN_GOAL;
    const auto queries = class_queries(index, random, which);
    // The plain search tries every word on every name: pasted lines are checked by the tests, on
    // a smaller index.
    for (int k = 0; k < CHECKED_PER_CLASS; ++k)
      for (std::size_t at = static_cast<std::size_t>(k) * queries.size() / CHECKED_PER_CLASS; at < queries.size(); ++at)
        if (query_tokens(queries[at]).size() <= 60) {
          if (!agrees_with_plain(index, queries[at])) std::exit(1);
          break;
        }
    std::vector<double> search_ms, floor_ms, ratios;
    std::size_t sink = 0;
    for (const auto& q : queries) {
      const std::string needle = joined_tokens(q);
      // Side by side, best of five: a pause of the shared machine spoils one run, not the figure.
      double f = 1e9, s = 1e9;
      // A slow query is timed once: its figure cannot be spoilt by much.
      for (int round = 0; round < 5 && (round == 0 || s < 50); ++round) {
        double start = thread_cpu_ms();
        sink += which >= SHAPED ? distinct_words_pass(index.folds(), q) : memmem_pass(index.folds(), needle);
        f = std::min(f, thread_cpu_ms() - start);
        start = thread_cpu_ms();
        sink += search_index(index, q, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME).size();
        s = std::min(s, thread_cpu_ms() - start);
      }
      floor_ms.push_back(f);
      search_ms.push_back(s);
      ratios.push_back(s / f);
    }
    const double p99 = percentile(ratios, 0.99);
    const std::size_t worst = static_cast<std::size_t>(std::max_element(ratios.begin(), ratios.end()) - ratios.begin());
    all_met &= p99 <= goal;
    std::string shown = queries[worst].substr(0, 40);
    if (shown.size() < queries[worst].size()) shown += "... (" + std::to_string(query_tokens(queries[worst]).size()) + " words)";
    std::printf("  %-16s search p50 %6.2f p99 %6.2f ms | F p50 %5.2f p99 %5.2f ms | search/F p50 %4.2f p99 %5.2f"
                " (goal <= %.1f: %s)%s\n                   worst \"%s\": %.2f / %.2f ms\n",
                CLASS_LABELS[which], percentile(search_ms, 0.5), percentile(search_ms, 0.99), percentile(floor_ms, 0.5),
                percentile(floor_ms, 0.99), percentile(ratios, 0.5), p99, goal, p99 <= goal ? "met" : "NOT MET",
                sink ? "" : " ", shown.c_str(), search_ms[worst], floor_ms[worst]);
  }
  std::printf("  %d queries per class, %d of each checked against the plain search; goals %s\n", QUERIES_PER_CLASS,
              CHECKED_PER_CLASS, all_met ? "met" : "NOT all met");
  bench_typing(index);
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

// Only the tree is walked: no home folder, no Start-menu roots.
void walk_only_the_tree() {
  for (const char* variable : {"HOME", "USERPROFILE", "APPDATA", "ProgramData"}) unsetenv(variable);
}

void bench_resident(const fs::path& root) {
  walk_only_the_tree();
  Core core;
  const auto mib = [](double bytes) { return bytes / (1024.0 * 1024.0); };
  const double base = static_cast<double>(resident_bytes());
  build_index(core, {root.string()});
  const double first = static_cast<double>(resident_bytes()) - base;
  std::vector<double> after;
  for (int k = 0; k < REBUILDS; ++k) {
    build_index(core, {root.string()});
    after.push_back(static_cast<double>(resident_bytes()) - base);
  }
  const double peak = static_cast<double>(peak_resident_bytes()) - base;
  const auto index = core.index.read();
  const double n = static_cast<double>(index->size()), strings = static_cast<double>(string_bytes(*index));
  const double last = after.back(), most = *std::max_element(after.begin(), after.end());
  std::printf("(d) the index as the process holds it: build_index on %s, %.0f entries kept\n", root.c_str(), n);
  std::printf("  strings %7.1f MiB (%5.1f bytes/entry); held by the index %7.1f MiB\n", mib(strings), strings / n,
              mib(static_cast<double>(index->memory_bytes())));
  std::printf("  first build   +%7.1f MiB resident (%5.1f bytes/entry) -> %.2f x the strings   (goal <= %.1f: %s)\n",
              mib(first), first / n, first / strings, RESIDENT_GOAL, first / strings <= RESIDENT_GOAL ? "met" : "NOT MET");
  std::printf("  rebuilds 1-%d  +", REBUILDS);
  for (const double a : after) std::printf("%.1f ", mib(a));
  // A page or two of noise is no growth; a tenth of the first build's growth is.
  const bool steady = most <= first * 1.1;
  std::printf("MiB; after %d: %.2f x the first build, %.2f x the first rebuild   (goal: no growth: %s)\n", REBUILDS,
              last / first, last / after.front(), steady ? "met" : "NOT MET");
  std::printf("  peak          +%7.1f MiB resident (old and new index side by side during a rebuild)\n", mib(peak));
}

void bench_build(const fs::path& root) {
  std::printf("(b) build_index on a folder tree (%s)\n", root.c_str());
  walk_only_the_tree();
  Core core;
  auto time_build = [&](unsigned threads) {
    std::vector<double> runs;
    for (int k = 0; k < 6; ++k) {  // the first warms the caches
      const auto start = Steady::now();
      build_index(core, {root.string()}, IndexLimits{INDEX_MAX_DEPTH, INDEX_MAX_ENTRIES, threads});
      if (k) runs.push_back(ms_since(start));
    }
    return percentile(runs, 0.5);
  };
  const double one_thread = time_build(1), ours = time_build(0);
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
  std::printf("  build_index %8.1f ms for %zu entries (lstat of every entry, names folded; %u threads)\n", ours, n,
              std::thread::hardware_concurrency());
  std::printf("  one thread  %8.1f ms  -> build/one   %.2f\n", one_thread, ours / one_thread);
  std::printf("  fd          %8.1f ms  -> build/fd    %.2f   (goal <= %.1f: %s; fd on %u threads)\n", fd_ms,
              ours / fd_ms, BUILD_GOAL, ours / fd_ms <= BUILD_GOAL ? "met" : "NOT MET",
              std::thread::hardware_concurrency());
  std::printf("  fd -j1      %8.1f ms  -> build/fd-j1 %.2f\n", fd1_ms, ours / fd1_ms);
  std::printf("  find        %8.1f ms  -> build/find  %.2f\n", find_ms, ours / find_ms);
  print_memory("index of the tree", *core.index.read());
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200'000;
  const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/oskelt-bench-tree-" + std::to_string(entries));
  if (entries) {
    make_tree(root, entries);
    bench_resident(root);
  }
  bench_search();
  if (entries) bench_build(root);
  return 0;
}
