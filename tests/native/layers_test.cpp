#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The native side's folders use one another one way: util at the bottom, then the platform
// interfaces, their Linux implementations, the core (whose folders form no circle), the shell on
// top. The build gives each target only the include folders below it; this reads every quoted
// include and names each edge that runs the other way, so a stray one is found even where the
// compiler could still reach the file.

namespace fs = std::filesystem;

namespace {

// The layer a file under app/native belongs to; nothing for third-party code.
std::optional<std::string> folder_of(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.size() < 2) return std::nullopt;
  const std::string& top = parts[0];
  if (top == "util" || top == "shell") return top;
  if (top == "platform") return parts.size() == 2 ? "platform" : "platform/linux";
  if (top == "core") return parts.size() == 2 ? "core" : "core/" + parts[1];
  return std::nullopt;
}

bool is_core(const std::string& folder) { return folder == "core" || folder.starts_with("core/"); }

bool may_use(const std::string& from, const std::string& to) {
  if (from == to || from == "shell" || to == "util") return true;
  if (to == "platform") return from != "util";
  if (is_core(to)) return is_core(from);
  return false;
}

struct Edge {
  std::string from, to;
  std::string where;  // "core/core.h:12 \"settings/settings.h\""
};

// The quoted includes of every file, resolved as the build resolves them: beside the file, then
// from the core's folder, then from app/native (a generated header by its template, name.in).
std::vector<Edge> include_edges(const fs::path& native) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Edge> edges;
  for (const auto& entry : fs::recursive_directory_iterator(native)) {
    const fs::path relative = entry.path().lexically_relative(native);
    const auto from = folder_of(relative);
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || !from || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string text = m[1];
      for (const fs::path& base : {entry.path().parent_path(), native / "core", native}) {
        const fs::path target = (base / text).lexically_normal();
        if (!fs::exists(target) && !fs::exists(target.string() + ".in")) continue;
        if (const auto to = folder_of(target.lexically_relative(native)); to && *to != *from)
          edges.push_back({*from, *to, relative.string() + ":" + std::to_string(number) + " \"" + text + "\""});
        break;
      }
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.where < b.where; });
  return edges;
}

// One line per edge that runs against the layers, then one per circle among the core's folders
// (each named by one include of each of its steps).
std::vector<std::string> layer_faults(const fs::path& native) {
  std::vector<std::string> faults;
  std::map<std::string, std::map<std::string, std::string>> core_graph;
  for (const Edge& e : include_edges(native)) {
    if (!may_use(e.from, e.to)) faults.push_back(e.where + ": " + e.from + " may not use " + e.to);
    else if (is_core(e.from) && is_core(e.to)) core_graph[e.from].emplace(e.to, e.where);
  }
  std::set<std::string> done;
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& folder) {
    path.push_back(folder);
    for (const auto& [next, where] : core_graph[folder]) {
      const auto on_path = std::find(path.begin(), path.end(), next);
      if (on_path != path.end()) {
        std::string circle = "circle:";
        for (auto step = on_path; step != path.end(); ++step) {
          const std::string& to = step + 1 == path.end() ? next : *(step + 1);
          circle += " " + *step + " -> " + to + " (" + core_graph[*step][to] + ");";
        }
        faults.push_back(circle);
      } else if (!done.contains(next)) {
        visit(next);
      }
    }
    path.pop_back();
    done.insert(folder);
  };
  for (const auto& [folder, _] : core_graph)
    if (!done.contains(folder)) visit(folder);
  return faults;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

TEST(Layers, TheNativeFoldersUseOneAnotherOneWay) {
  std::string listed;
  for (const std::string& fault : layer_faults(fs::path(OSKELT_SOURCE_DIR) / "app/native")) listed += fault + "\n";
  EXPECT_EQ(listed, "");
}

// The check itself, on a small tree: edges down and sideways pass, an edge up and a circle
// among the core's folders are named by file and line.
TEST(Layers, NamesAnEdgeUpAndACircleAmongTheCoreFolders) {
  const fs::path native = fs::path(testing::TempDir()) / "layers_fixture";
  fs::remove_all(native);
  write_file(native / "util/result.h", "");
  write_file(native / "util/identity.h.in", "");
  write_file(native / "platform/clock.h", "#include \"util/result.h\"\n#include \"util/identity.h\"\n");
  write_file(native / "platform/linux/system_clock.h", "#include \"platform/clock.h\"\n");
  write_file(native / "platform/linux/qt/pool.cpp", "#include \"bar/hotkey.h\"\n#include \"platform/linux/system_clock.h\"\n");
  write_file(native / "core/core.h", "#include \"platform/clock.h\"\n#include \"store/store.h\"\n");
  write_file(native / "core/store/store.h", "#include <string>\n#include \"util/result.h\"\n");
  write_file(native / "core/store/store.cpp", "#include \"store/store.h\"\n\n#include \"core.h\"\n");
  write_file(native / "core/bar/hotkey.h", "#include \"platform/linux/system_clock.h\"\n");
  write_file(native / "shell/main.cpp", "#include \"core.h\"\n#include \"platform/linux/qt/pool.cpp\"\n");
  write_file(native / "third_party/lib.h", "#include \"shell/main.cpp\"\n");

  EXPECT_EQ(layer_faults(native), (std::vector<std::string>{
                                      "core/bar/hotkey.h:1 \"platform/linux/system_clock.h\": core/bar may not use platform/linux",
                                      "platform/linux/qt/pool.cpp:1 \"bar/hotkey.h\": platform/linux may not use core/bar",
                                      "circle: core -> core/store (core/core.h:2 \"store/store.h\"); "
                                      "core/store -> core (core/store/store.cpp:3 \"core.h\");",
                                  }));
  fs::remove_all(native);
}
