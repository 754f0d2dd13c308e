// Writes the core's lower-case table from the Unicode Character Database, at build time:
//   make_lower_table UnicodeData.txt lower_case_table.h
// Each character with a simple lower-case mapping (field 13) falls in one run of characters
// that share the distance to their lower case, every character of the run (step 1) or every
// other one (step 2, where capitals and small letters alternate). Runs are sorted and disjoint.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run {
  std::uint32_t first, last;
  std::int64_t delta;
  std::uint32_t step;  // 0 while the run holds one character
};

// The code point and its lower case on every line that has one.
bool read_mappings(const char* path, std::vector<Run>& runs) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, ';');) fields.push_back(f);
    if (fields.size() <= 13 || fields[13].empty()) continue;
    const auto c = static_cast<std::uint32_t>(std::stoul(fields[0], nullptr, 16));
    const std::int64_t delta = static_cast<std::int64_t>(std::stoul(fields[13], nullptr, 16)) - c;
    if (!runs.empty()) {
      Run& r = runs.back();
      const std::uint32_t gap = c - r.last;
      if (r.delta == delta && (r.step == 0 ? gap <= 2 : gap == r.step)) {
        r.step = gap;
        r.last = c;
        continue;
      }
    }
    runs.push_back({c, c, delta, 0});
  }
  return !runs.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_lower_table UnicodeData.txt OUTPUT\n";
    return 2;
  }
  std::vector<Run> runs;
  if (!read_mappings(argv[1], runs)) {
    std::cerr << "make_lower_table: no lower-case mapping read from " << argv[1] << "\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "#pragma once\n"
         "// Generated at build time by make_lower_table from UnicodeData.txt: do not edit.\n"
         "// The simple lower case of every character that has one: c + delta for each c of a run,\n"
         "// from first to last by step.\n\n"
         "#include <cstdint>\n\n"
         "namespace oskelt {\n\n"
         "struct LowerRun {\n"
         "  char32_t first, last;\n"
         "  std::int32_t delta;\n"
         "  std::uint32_t step;\n"
         "};\n\n"
         "inline constexpr LowerRun LOWER_RUNS[] = {\n";
  char row[64];
  for (const Run& r : runs) {
    std::snprintf(row, sizeof row, "    {0x%X, 0x%X, %lld, %u},\n", r.first, r.last, static_cast<long long>(r.delta),
                  r.step == 0 ? 1 : r.step);
    out << row;
  }
  out << "};\n\n}  // namespace oskelt\n";
  out.close();
  if (!out) {
    std::cerr << "make_lower_table: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
