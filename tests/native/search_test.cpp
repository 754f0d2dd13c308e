#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <random>
#include <thread>

#include "command_table.h"
#include "fold/fold.h"
#include "oskelt_test/fakes.h"
#include "oskelt_test/plain_search.h"
#include "oskelt_test/synthetic_index.h"
#include "search/search.h"
#include "search/search_commands.h"
#include "util/path_text.h"
#include "util/text.h"

using namespace oskelt;

namespace oskelt {
void PrintTo(const SearchHit& h, std::ostream* os) {
  *os << "\n  " << h.name << " | " << h.path << " | " << h.score << " | " << h.related.value_or("-") << " | idx";
  for (auto i : h.idx) *os << ' ' << i;
}
}  // namespace oskelt

namespace {

constexpr std::uint64_t NOW = 1'700'000'000;
constexpr std::uint64_t OLD = NOW - 100 * 86400;
constexpr std::uint64_t RECENT = NOW - 86400;
const std::string HOME = "/home/ann";

struct Entry {
  std::string folder_path;  // "" for an application
  std::string name;
  std::uint64_t mtime = OLD;
  EntryKind kind = EntryKind::file;
};

FileIndex make_index(const std::vector<Entry>& entries) {
  FileIndex index;
  std::map<std::string, FileIndex::DirId> dirs;
  for (const auto& e : entries) {
    if (e.folder_path.empty()) {
      index.add(FileIndex::NO_DIR, e.name, "shell:AppsFolder\\" + e.name + ".desktop", 0, EntryKind::app);
      continue;
    }
    auto [it, fresh] = dirs.try_emplace(e.folder_path);
    if (fresh) it->second = index.add_dir(e.folder_path, e.folder_path.substr(e.folder_path.rfind('/') + 1));
    index.add(it->second, e.name, e.name, e.mtime, e.kind);
  }
  index.finish();
  return index;
}

struct Brief {
  std::string name;
  std::int32_t score;
  std::optional<std::string> related;
  bool operator==(const Brief&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Brief& b) {
    return os << b.name << " " << b.score << " " << b.related.value_or("-");
  }
};

std::vector<Brief> brief(const std::vector<SearchHit>& hits) {
  std::vector<Brief> out;
  for (const auto& h : hits) out.push_back({h.name, h.score, h.related});
  return out;
}

std::vector<Brief> search(const std::vector<Entry>& entries, const std::string& query) {
  return brief(search_index(make_index(entries), query, NOW, HOME));
}

const std::string docs = HOME + "/Documents";

}  // namespace

TEST(Search, DirectRelatedAndFolderHitsWithTheirBadges) {
  const std::vector<Entry> cv = {{docs, "Curriculum.docx"}, {docs, "Curriculum vitae.docx"},
                                 {docs, "CV 2024.pdf", RECENT}, {docs, "Lettre.odt"}};
  EXPECT_EQ(search(cv, "cv"), (std::vector<Brief>{{"CV 2024.pdf", 113, std::nullopt},
                                                  {"Curriculum vitae.docx", 60, std::nullopt},
                                                  {"Curriculum.docx", 35, "lié à « cv »"}}));
  // The badge shows the query as typed, trimmed; the table is looked up folded.
  EXPECT_EQ(search({{docs, "IMG_0042.jpg"}}, "  Photos "),
            (std::vector<Brief>{{"IMG_0042.jpg", 35, "lié à « Photos »"}}));

  const std::vector<Entry> taxes = {{docs, "Impôts 2023", OLD, EntryKind::folder},
                                    {docs + "/Impôts 2023", "scan001.pdf"},
                                    {docs + "/ixmxpxoxtxs", "scan002.pdf"}};
  EXPECT_EQ(search(taxes, "impots"), (std::vector<Brief>{{"Impôts 2023", 110, std::nullopt},
                                                         {"scan001.pdf", 25, "dans « Impôts 2023 »"}}));
  // Roman numerals have a lower case like letters.
  EXPECT_EQ(search({{docs, "Louis \u216B.txt"}}, "louis \u217B"), (std::vector<Brief>{{"Louis \u216B.txt", 110, std::nullopt}}));
  // A folder name matched by its initials (60) is enough; a scattered one (40) is not.
  EXPECT_EQ(search({{docs + "/Mes Impots", "a.pdf"}, {docs + "/x-y", "b.pdf"}}, "xy"),
            (std::vector<Brief>{{"b.pdf", 25, "dans « x-y »"}}));
}

TEST(Search, ApplicationsAndRecencyBonuses) {
  EXPECT_EQ(search({{"", "Microsoft Word"}, {"", "Word"}, {docs, "word.txt", RECENT}}, "word"),
            (std::vector<Brief>{{"Word", 145, std::nullopt},
                                {"Microsoft Word", 115, std::nullopt},
                                {"word.txt", 113, std::nullopt}}));
  // A file dated in the future counts as new; one exactly 30 days old does not.
  EXPECT_EQ(search({{docs, "a1", NOW + 500}, {docs, "a2", NOW - SEARCH_RECENT_SECS},
                    {docs, "a3", NOW - SEARCH_RECENT_SECS + 1}},
                   "a"),
            (std::vector<Brief>{{"a1", 113, std::nullopt}, {"a3", 113, std::nullopt}, {"a2", 110, std::nullopt}}));
}

TEST(Search, OrderAndTheEightBest) {
  std::vector<Entry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back({docs, "note " + std::to_string(i), OLD + (i % 3) * 10});
  entries.push_back({docs, "xnote", OLD});
  const auto hits = search(entries, "note");
  ASSERT_EQ(hits.size(), SEARCH_MAX_HITS);
  // Equal scores: newest first, then index order.
  const std::vector<std::string> expected = {"note 2", "note 5", "note 8", "note 11", "note 1", "note 4", "note 7", "note 10"};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(hits[k].name, expected[k]);
  EXPECT_TRUE(search(entries, "  \u00A0 ").empty());
}

TEST(Search, DocumentsQueryFindsWhatLiesInTheDocumentsRoot) {
  const auto hits = search({{HOME, "Documents", OLD, EntryKind::folder}, {docs, "scan.pdf"}, {docs, "x.txt"}},
                           "documents");
  EXPECT_EQ(hits, (std::vector<Brief>{{"Documents", 110, std::nullopt},
                                      {"scan.pdf", 25, "dans « Documents »"},
                                      {"x.txt", 25, "dans « Documents »"}}));
}

TEST(Search, LocationUnderAndOutsideTheHome) {
  const FileIndex index = make_index({{HOME, "direct.txt"},
                                      {docs + "/Factures", "facture.pdf"},
                                      {"/mnt/Projets", "projet.txt"},
                                      {"/home/ann2/x", "voisin.txt"},
                                      {docs + "/back\\slash", "oblique.txt"},
                                      {"", "Appli"}});
  auto location = [&](const char* query) { return search_index(index, query, NOW, HOME).at(0).location; };
  EXPECT_EQ(location("direct"), "");
  EXPECT_EQ(location("facture"), "Documents › Factures");
  EXPECT_EQ(location("projet"), "mnt › Projets");
  // The home folder is cut only where a whole component ends.
  EXPECT_EQ(location("voisin"), "home › ann2 › x");
  // Only "/" separates components; a backslash is a character of the name.
  EXPECT_EQ(location("oblique"), "Documents › back\\slash");
  EXPECT_EQ(location("appli"), "Application");
  EXPECT_EQ(search_index(index, "direct", NOW, "").at(0).location, "home › ann");
}

// The plain rules' answer, from one slice and from several (the slices cut where a word of
// entry bits ends, the last one short).
namespace {
void expect_plain_answer(const FileIndex& index, const std::string& query) {
  const auto plain = test::plain_search(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME);
  for (const unsigned threads : {1u, 3u})
    ASSERT_EQ(search_index(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, threads), plain)
        << query << " on " << threads << " threads";
}
}  // namespace

TEST(Search, AnswersWhatThePlainRulesAnswerOnRandomQueries) {
  const FileIndex index = test::synthetic_index(20'000, 7);
  std::mt19937 random(11);
  for (int q = 0; q < 400; ++q) expect_plain_answer(index, test::synthetic_query(index, random));
  // Odd input: long, NUL, lone bytes, only separators.
  for (const std::string& query : {std::string(5000, 'a'), std::string("a\0b", 3), std::string("\xFF\xFE"),
                                  std::string("- _ . ( )"), std::string("é") + std::string(300, 'e')})
    expect_plain_answer(index, query);
  // More threads than words of entries.
  const FileIndex small = test::synthetic_index(100, 3);
  for (const char* query : {"e", "rapport", "photos", "documents"})
    EXPECT_EQ(search_index(small, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, 8),
              test::plain_search(small, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME));
}

// search_files itself spreads a large index over its threads; a word typed letter by letter
// answers at each letter what the plain rules answer.
TEST(Search, SearchFilesOnALargeIndexAnswersWhatThePlainRulesAnswer) {
  auto core = std::make_shared<Core>();
  test::FakeClock clock(static_cast<std::int64_t>(test::SYNTHETIC_NOW) * 1000);
  core->fx.clock = &clock;
  setenv("HOME", test::SYNTHETIC_HOME, 1);
  unsetenv("USERPROFILE");
  *core->index.write() = test::synthetic_index(2 * SEARCH_SLICE_ENTRIES, 4);
  const FileIndex same = test::synthetic_index(2 * SEARCH_SLICE_ENTRIES, 4);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(search_threads(same.size()), 1u);
  }
  for (const std::string word : {"photos", "eeee", "e a", "rapport 2024"})
    for (std::size_t n = 1; n <= word.size(); ++n) {
      const std::string typed = word.substr(0, n);
      ASSERT_EQ(search_files(*core, typed, GivenUp{}),
                test::plain_search(same, typed, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME))
          << typed;
    }
}

// The same words typed again and again: each distinct word is looked for once, and the answer
// is the plain rules' (a repeated word's positions repeated with it).
TEST(Search, RepeatedWordsAnswerWhatThePlainRulesAnswer) {
  const FileIndex index = test::synthetic_index(5'000, 8);
  std::mt19937 random(12);
  auto agree = [&](const std::string& query) { expect_plain_answer(index, query); };
  for (int q = 0; q < 200; ++q) {
    std::vector<std::string> words;
    for (const auto& w : query_tokens(test::synthetic_query(index, random)))
      for (unsigned copies = 1 + random() % 4; copies > 0; --copies) words.push_back(w);
    std::shuffle(words.begin(), words.end(), random);
    std::string query;
    for (const auto& w : words) query += w + " ";
    agree(query);
  }
  for (auto shape : {test::QueryShape::repeated_letters, test::QueryShape::short_words, test::QueryShape::punctuation})
    for (int q = 0; q < 40; ++q) agree(test::shaped_query(index, random, shape));
  std::string pasted, dashes, letters;
  for (int k = 0; k < 1000; ++k) pasted += "a ";
  for (int k = 0; k < 500; ++k) dashes += "- ";
  for (int k = 0; k < 100; ++k) letters += "e ";
  for (const auto& query : {pasted, dashes, letters, std::string("ab b ab"), std::string("eeee"), std::string("1000000")})
    agree(query);
}

// Names holding a character a few times fewer or more than the query, up to past the count at
// which the index stops counting, and characters that the index counts together ("l", "u").
TEST(Search, CopiesOfACharacterAroundTheQuerysCountAnswerWhatThePlainRulesAnswer) {
  std::vector<Entry> entries;
  for (const std::string c : {"e", "0", ".", "l", "u", "é"})
    for (int copies = 1; copies <= 10; ++copies) {
      std::string spaced, packed;
      for (int k = 0; k < copies; ++k) spaced += c + (k % 2 ? "x" : "-"), packed += c;
      entries.push_back({docs, spaced});
      entries.push_back({docs, packed + "a"});
    }
  const FileIndex index = make_index(entries);
  for (const std::string c : {"e", "0", ".", "l", "é", "lu"})
    for (int copies = 1; copies <= 10; ++copies) {
      std::string query;
      for (int k = 0; k < copies; ++k) query += c;
      EXPECT_EQ(search_index(index, query, NOW, HOME), test::plain_search(index, query, NOW, HOME)) << query;
    }
}

// A pool that keeps its tasks until the test runs them.
class HeldPool final : public Executor {
 public:
  void run(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  std::vector<std::function<void()>> tasks;
};

TEST(Search, CommandRunsOnThePoolAndANewerQuerySupersedesAnOlder) {
  auto core = std::make_shared<Core>();
  test::FakeClock clock(static_cast<std::int64_t>(NOW) * 1000);
  core->fx.clock = &clock;
  *core->index.write() = make_index({{docs, "rapport.pdf"}, {docs, "impôts.pdf"}});
  HeldPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, core);
  std::vector<std::optional<Answer>> answers(2);
  for (std::size_t k = 0; k < 2; ++k)
    dispatcher.invoke_handler({"search_files", {{"query", k ? "imp" : "rap"}}, false, [&answers, k](Answer a) { answers[k] = a; }});
  // Neither searched inside its call.
  ASSERT_EQ(pool.tasks.size(), 2u);
  EXPECT_FALSE(answers[0] || answers[1]);
  // The pool may start them in either order: the older is superseded all the same.
  pool.tasks[1]();
  pool.tasks[0]();
  ASSERT_TRUE(answers[0] && answers[1]);
  EXPECT_FALSE(answers[0]->ok);
  EXPECT_EQ(answers[0]->text, SEARCH_SUPERSEDED);
  ASSERT_TRUE(answers[1]->ok);
  EXPECT_EQ(Json::parse(answers[1]->text).at(0).at("name"), "impôts.pdf");
}

TEST(Search, AGivenUpSearchStopsAndAnswersNothing) {
  const FileIndex index = test::synthetic_index(20'000, 9);
  for (const char* query : {"e", "rapport", "e a", "photos", "documents"}) {
    int asked = 0;
    // Asked during the passes, not only at their end; once given up, nothing.
    EXPECT_FALSE(search_index(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, [&] { return ++asked > 1; }))
        << query;
    EXPECT_EQ(asked, 2) << query;
    EXPECT_EQ(search_index(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME, [] { return false; }),
              search_index(index, query, test::SYNTHETIC_NOW, test::SYNTHETIC_HOME));
  }
}

TEST(Search, CommandAnswersTheHitRecordsInOrder) {
  auto core = std::make_shared<Core>();
  test::FakeClock clock(static_cast<std::int64_t>(NOW) * 1000);
  core->fx.clock = &clock;
  setenv("HOME", HOME.c_str(), 1);
  unsetenv("USERPROFILE");
  *core->index.write() = make_index({{docs, "Rapport 2024.pdf", RECENT}, {docs + "/Impôts", "scan.pdf"}});
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, core);
  auto call = [&](const Json& args) {
    auto answered = std::make_shared<std::promise<Answer>>();
    dispatcher.invoke_handler({"search_files", args, false, [answered](Answer a) { answered->set_value(std::move(a)); }});
    return answered->get_future().get();
  };
  EXPECT_EQ(call({{"query", "rap"}}).text,
            R"([{"name":"Rapport 2024.pdf","path":"/home/ann/Documents/Rapport 2024.pdf","location":"Documents",)"
            R"("kind":"file","score":113,"idx":[0,1,2],"related":null,"mtime":1699913600}])");
  EXPECT_EQ(call({{"query", "impots"}}).text,
            R"([{"name":"scan.pdf","path":"/home/ann/Documents/Impôts/scan.pdf","location":"Documents › Impôts",)"
            R"("kind":"file","score":25,"idx":[],"related":"dans « Impôts »","mtime":1691360000}])");
  EXPECT_EQ(call({{"query", " "}}).text, "[]");
  EXPECT_EQ(call({{"query", 3}}).text,
            "invalid args `query` for command `search_files`: invalid type: integer `3`, expected a string");
}

TEST(PathText, UsualPathsStayAsTheyAreOthersBecomeUrisThatGiveTheirBytesBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ann/Été 2024/a b.txt", "/home/ann/Été 2024/a b.txt"},
      {"/home/ann/a\xFF.txt", "file:///home/ann/a%FF.txt"},
      {"/d/caf\xE9/x 100%.txt", "file:///d/caf%E9/x%20100%25.txt"},
      {"file://x", "file://file%3A//x"},
      {"shell:AppsFolder\\org.app.desktop", "shell:AppsFolder\\org.app.desktop"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(path_text(bytes), text);
    EXPECT_EQ(path_bytes(text), bytes);
  }
  // Every byte string comes back whole.
  std::mt19937 random(5);
  for (int k = 0; k < 2000; ++k) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>("/af%.\xC3\xA9\xFF:"[random() % 9]);
    ASSERT_EQ(path_bytes(path_text(bytes)), bytes) << path_text(bytes);
  }
  // A stray "%" in a URI is taken as it is.
  EXPECT_EQ(path_bytes("file:///a%zz%4"), "/a%zz%4");
  EXPECT_EQ(lossy_text("a\xFF"), "a\uFFFD");
}
