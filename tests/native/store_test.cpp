#include <gtest/gtest.h>

#include <set>

#include <fstream>

#include "command_table.h"
#include "oskelt_test/call_command.h"
#include "oskelt_test/fakes.h"
#include "oskelt_test/test_core.h"
#include "platform/linux/os_random.h"
#include "reminders/reminder_loop.h"
#include "setup.h"
#include "state/core.h"
#include "store/item_commands.h"
#include "sync/sync_round.h"
#include "sync/sync_store.h"
#include "util/files.h"

using namespace oskelt;
using oskelt::test::FakeClock;
using oskelt::test::TempDir;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_store(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error();
    store = std::move(*opened);
  }
  Item put(const std::string& id, const Json& data, bool deleted = false) {
    auto r = put_item(store, clock, "note", id, data, deleted, "pc");
    EXPECT_TRUE(r.ok());
    return *r;
  }
  void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(store.handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK); }
  std::int64_t dirty_of(const std::string& id) {
    Statement st(store, "SELECT dirty FROM items WHERE id=?1");
    st.bind(1, id);
    return st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
  }

  TempDir dir;
  FakeClock clock{10'000'000};
  Store store;
};

}  // namespace

TEST_F(StoreTest, StampsNeverGoBack) {
  EXPECT_EQ(put("a", 1).updated_at, 10'000'000);
  EXPECT_EQ(put("a", 2).updated_at, 10'000'001);  // same millisecond
  clock.set(10'000'000 - 3'600'000);              // clock set back an hour
  EXPECT_EQ(put("a", 3).updated_at, 10'000'002);
  EXPECT_EQ(put("b", 3).updated_at, 10'000'000 - 3'600'000);
  clock.set(-5);
  EXPECT_EQ(put("c", 3).updated_at, 1);  // no row: the floor is 1
}

TEST_F(StoreTest, ABatchIsStoredWholeAndInOrderOrNotAtAll) {
  put("a", 1);
  const auto write = [](const std::string& id, const Json& data, bool deleted = false) {
    return ItemPut{"note", id, data, deleted, std::nullopt};
  };
  auto batch = put_items(store, clock, {write("b", 2), write("a", 3), write("b", 4, true)}, "pc");
  ASSERT_TRUE(batch.ok()) << batch.error();
  const auto& items = std::get<std::vector<Item>>(*batch);
  ASSERT_EQ(items.size(), 3u);
  // Stamped as the same writes one after the other: b written twice gets its first stamp + 1.
  EXPECT_EQ(items[0], (Item{"note", "b", 2, 10'000'000, false, "pc"}));
  EXPECT_EQ(items[1], (Item{"note", "a", 3, 10'000'001, false, "pc"}));
  EXPECT_EQ(items[2], (Item{"note", "b", 4, 10'000'001, true, "pc"}));
  EXPECT_EQ(**get_item(store, "note", "b"), items[2]);
  EXPECT_EQ(*count_pending(store), 2);

  // A write refused in the middle: the ones before it are rolled back, the ones after never run.
  exec("UPDATE items SET dirty=0");
  exec("CREATE TRIGGER refuse BEFORE INSERT ON items WHEN NEW.id='bad' BEGIN SELECT RAISE(ABORT, 'refusé'); END");
  auto refused = put_items(store, clock, {write("c", 5), write("a", 6), write("bad", 7), write("d", 8)}, "pc");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "refusé");
  EXPECT_FALSE(get_item(store, "note", "c")->has_value());
  EXPECT_EQ((*get_item(store, "note", "a"))->data, 3);
  EXPECT_EQ(*count_pending(store), 0);
  EXPECT_EQ(put("c", 9).data, 9);  // no transaction left open
}

// A write made from a version of the item is stored only while that version is the stored one.
TEST_F(StoreTest, AWriteFromAnOlderVersionIsRefusedWithTheStoredRow) {
  exec("INSERT INTO items VALUES('note','live','\"theirs\"',500,0,'B',0)");
  exec("INSERT INTO items VALUES('note','gone','\"theirs\"',600,1,'B',0)");
  const Item live{"note", "live", "theirs", 500, false, "B"};
  const Item gone{"note", "gone", "theirs", 600, true, "B"};
  struct Case {
    const char* what;
    const char* id;
    std::optional<std::int64_t> base;
    bool refused;
  } cases[] = {
      {"no base: written as ever", "live", std::nullopt, false},
      {"the stored version", "live", 500, false},
      {"an older version", "live", 499, true},
      {"a newer version", "live", 501, true},
      {"deleted since", "gone", 599, true},
      {"the tombstone it saw", "gone", 600, false},
      {"no row at all", "absent", 1, true},
      {"no row and no base: a new item", "absent", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("SAVEPOINT each");
    const auto before = *get_item(store, "note", c.id);
    auto written = put_item_from(store, clock, ItemPut{"note", c.id, "mine", false, c.base}, "pc");
    ASSERT_TRUE(written.ok()) << written.error();
    const auto row = *get_item(store, "note", c.id);
    if (c.refused) {
      ASSERT_TRUE(std::holds_alternative<Conflict>(*written));
      EXPECT_EQ(std::get<Conflict>(*written).stored, before) << "the stored row is the answer";
      EXPECT_EQ(row, before) << "nothing written";
      EXPECT_EQ(*count_pending(store), 0);
    } else {
      ASSERT_TRUE(std::holds_alternative<Item>(*written));
      EXPECT_EQ(std::get<Item>(*written), (Item{"note", c.id, "mine", 10'000'000, false, "pc"}));
      EXPECT_EQ(row, std::get<Item>(*written));
    }
    exec("ROLLBACK TO each");
    exec("RELEASE each");
  }
  EXPECT_EQ(**get_item(store, "note", "live"), live);

  // In a batch, one write whose base no longer holds keeps every write out; each such write is named.
  auto batch = put_items(store, clock,
                         {ItemPut{"note", "new", 1, false, std::nullopt}, ItemPut{"note", "live", 2, false, 500},
                          ItemPut{"note", "gone", 3, true, 599}, ItemPut{"note", "absent", 4, false, 7}},
                         "pc");
  ASSERT_TRUE(batch.ok()) << batch.error();
  const auto& conflicts = std::get<std::vector<Conflict>>(*batch);
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].index, 2u);
  EXPECT_EQ(conflicts[0].stored, gone);
  EXPECT_EQ(conflicts[1].index, 3u);
  EXPECT_EQ(conflicts[1].stored, std::nullopt);
  EXPECT_FALSE(get_item(store, "note", "new")->has_value());
  EXPECT_EQ(**get_item(store, "note", "live"), live);
  EXPECT_EQ(*count_pending(store), 0);
  EXPECT_EQ(put("c", 9).data, 9);  // no transaction left open
}

TEST_F(StoreTest, TombstonesStayPendingAndCanRevive) {
  put("a", Json::object());
  put("a", Json::object(), /*deleted=*/true);
  EXPECT_TRUE(list_items(store, "note")->empty());
  ASSERT_TRUE(get_item(store, "note", "a")->has_value());
  EXPECT_TRUE((*get_item(store, "note", "a"))->deleted);
  EXPECT_EQ(*count_pending(store), 1);

  exec("UPDATE items SET dirty=0");
  EXPECT_EQ(*count_pending(store), 0);
  put("a", Json{{"t", "back"}});
  EXPECT_EQ(dirty_of("a"), 1);
  auto live = list_items(store, "note");
  ASSERT_EQ(live->size(), 1u);
  EXPECT_EQ((*live)[0].data, (Json{{"t", "back"}}));
}

TEST_F(StoreTest, ListsNewestFirstPerKind) {
  put("old", 1);
  clock.advance(10);
  put("new", 2);
  ASSERT_TRUE(put_item(store, clock, "entry", "e", 3, false, "pc").ok());
  auto notes = *list_items(store, "note");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].id, "new");
  EXPECT_EQ(notes[1].id, "old");
  EXPECT_TRUE(list_items(store, "unknown")->empty());
}

TEST_F(StoreTest, DataKeysAreSortedAtEveryDepthAndStoredCompact) {
  const Json data = Json::parse(R"({"z": 1, "b": {"y": [{"d": 1, "c": 2}], "a": null}, "B": "é/"})");
  const Item item = put("a", data);
  EXPECT_EQ(item_to_json(item),
            R"({"kind":"note","id":"a","data":{"B":"é/","b":{"a":null,"y":[{"c":2,"d":1}]},"z":1},)"
            R"("updated_at":10000000,"deleted":false,"device":"pc"})");
  Statement st(store, "SELECT data FROM items");
  ASSERT_EQ(st.step(), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
               R"({"B":"é/","b":{"a":null,"y":[{"c":2,"d":1}]},"z":1})");
}

TEST_F(StoreTest, RowsWrittenByOthersReadSafely) {
  exec("INSERT INTO items VALUES('note','remote','{\"x\":1}',5,0,NULL,0)");
  exec("INSERT INTO items VALUES('note','broken','{not json',4,0,'pc',0)");
  exec("INSERT INTO items VALUES('note','bad-type',X'00',3,0,'pc',0)");
  auto items = *list_items(store, "note");
  ASSERT_EQ(items.size(), 2u);  // the blob row cannot be converted and is left out
  EXPECT_EQ(item_to_json(items[0]), R"({"kind":"note","id":"remote","data":{"x":1},"updated_at":5,"deleted":false})");
  EXPECT_TRUE(items[1].data.is_null());
  EXPECT_FALSE(get_item(store, "note", "bad-type")->has_value());
}

TEST_F(StoreTest, DataNestedPastTheReadersLimitReadsAsNull) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  Statement insert(store, "INSERT INTO items VALUES('note',?1,?2,?3,0,NULL,0)");
  const std::pair<const char*, std::size_t> rows[] = {{"deep", 500'000}, {"at-limit", JSON_MAX_DEPTH}};
  for (const auto& [id, depth] : rows) {
    ASSERT_TRUE(insert.bind(1, std::string_view(id)) && insert.bind(2, nested(depth)) &&
                insert.bind(3, std::int64_t(depth)) && insert.step() == SQLITE_DONE);
    insert.reset();
  }
  // Listed and written out as the page receives them, the deep row with data null.
  const auto items = *list_items(store, "note");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(item_to_json(items[0]), R"({"kind":"note","id":"deep","data":null,"updated_at":500000,"deleted":false})");
  EXPECT_EQ(to_compact(items[1].data), nested(JSON_MAX_DEPTH));
}

TEST_F(StoreTest, SchemaAndConnectionSettings) {
  {
    Statement mode(store, "PRAGMA journal_mode");
    ASSERT_EQ(mode.step(), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal");
  }
  ASSERT_TRUE(set_meta(store, "cursor", "12").ok());
  ASSERT_TRUE(set_meta(store, "cursor", "13").ok());
  {
    Statement cursor(store, "SELECT value FROM meta WHERE key='cursor'");
    ASSERT_EQ(cursor.step(), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(cursor.get(), 0)), "13");
  }
  // Reopening an existing database keeps its rows.
  put("a", 1);
  store = Store();
  auto again = open_store(dir.path());
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(get_item(*again, "note", "a")->has_value());
}

TEST(OpenStore, FileThatIsNotADatabaseFails) {
  TempDir dir;
  test::write_text(dir / "oskelt-local.db", std::string(4096, 'x'));
  auto opened = open_store(dir.path());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "file is not a database");

  test::MemoryCredentials credentials;
  TokenKeeper tokens(credentials);
  test::RecordingEvents events;
  FakeClock clock;
  OsRandom random;
  auto setup = build_core(dir.path(), dir.path(), Facilities{&events, &clock, &random, &tokens});
  ASSERT_FALSE(setup.ok());
  EXPECT_EQ(setup.error(), "base locale : file is not a database");
}

namespace {

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the database file with raw SQL, as an older or newer program would have left it.
void write_database(const std::filesystem::path& dir, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / DATABASE_NAME).c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

TEST(OpenStore, AStoreOfThisVersionOpensWithoutAWrite) {
  TempDir dir;
  {
    auto store = open_store(dir.path());
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ(*schema_version(*store), STORE_SCHEMA_VERSION);
    FakeClock clock;
    ASSERT_TRUE(put_item(*store, clock, "note", "a", 1, false, "pc").ok());
  }
  const std::string written = file_bytes(dir / DATABASE_NAME);
  {
    auto again = open_store(dir.path());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_TRUE(get_item(*again, "note", "a")->has_value());
  }
  EXPECT_TRUE(file_bytes(dir / DATABASE_NAME) == written) << "not a byte changed, not even the change counter";
}

TEST(OpenStore, AStoreWrittenBeforeTheVersionWasKeptIsStampedAndKeepsItsRows) {
  TempDir dir;
  write_database(dir.path(),
                 "CREATE TABLE items (kind TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,"
                 " updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, device TEXT,"
                 " dirty INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (kind, id));"
                 "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                 "INSERT INTO items VALUES('note','old','{\"x\":1}',5,0,'pc',1);"
                 "INSERT INTO meta VALUES('cursor','7');");
  auto store = open_store(dir.path());
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_EQ(*schema_version(*store), STORE_SCHEMA_VERSION);
  EXPECT_EQ((*get_item(*store, "note", "old"))->data, Json::parse(R"({"x":1})"));
  EXPECT_EQ(*count_pending(*store), 1);
  EXPECT_EQ(*read_cursor(*store), 7);
}

TEST(OpenStore, AStoreOfANewerVersionIsRefusedUntouched) {
  TempDir dir;
  write_database(dir.path(), "CREATE TABLE future (x); PRAGMA user_version=99;");
  const std::string written = file_bytes(dir / DATABASE_NAME);
  auto store = open_store(dir.path());
  ASSERT_FALSE(store.ok());
  EXPECT_EQ(store.error(), "écrite par une version plus récente d'Oskelt (schéma 99)");
  EXPECT_TRUE(file_bytes(dir / DATABASE_NAME) == written) << "not even turned to write-ahead logging";
}

TEST(SaveItem, NewIdsAreVersion4AndWakeTheSyncLoop) {
  TempDir dir;
  test::MemoryCredentials credentials;
  TokenKeeper tokens(credentials);
  test::RecordingEvents events;
  FakeClock clock;
  OsRandom random;
  setenv("COMPUTERNAME", "bureau", 1);
  auto setup = build_core(dir.path(), dir.path(), Facilities{&events, &clock, &random, &tokens});
  ASSERT_TRUE(setup.ok());
  Core& core = *setup->core;

  std::set<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    auto item = save_item(core, "note", std::nullopt, "same", false);
    ASSERT_TRUE(item.ok());
    EXPECT_EQ(item->device, "bureau");
    ASSERT_EQ(item->id.size(), 36u);
    EXPECT_EQ(item->id[14], '4');
    EXPECT_NE(std::string("89ab").find(item->id[19]), std::string::npos);
    EXPECT_EQ(item->id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    ids.insert(item->id);
    EXPECT_EQ(setup->sync_wake->drain(), WakeResult::woken);
  }
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(save_item(core, "note", std::string(), 1, false)->id, "");  // a given id, even empty, is kept

  test::FailingRandom failing;
  core.fx.random = &failing;
  auto refused = save_item(core, "note", std::nullopt, 1, false);
  EXPECT_FALSE(refused.ok());
  // With the loop gone, the write still succeeds.
  setup->sync_wake.reset();
  EXPECT_TRUE(save_item(core, "note", std::string("x"), 1, false).ok());
}

namespace {

// Overwrites pages in the middle of a closed database file with a pattern no page has, as a
// failing disk or a stray write would.
void damage_middle_pages(const std::filesystem::path& file) {
  constexpr std::size_t PAGE = 4096;
  const auto pages = std::filesystem::file_size(file) / PAGE;
  ASSERT_GT(pages, 8u);
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(pages / 2 * PAGE));
  const std::string garbage(3 * PAGE, '\x5a');
  out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  ASSERT_TRUE(out.good());
}

}  // namespace

TEST(DamagedStore, ReadersFailWithTheCauseInsteadOfAnsweringAShortList) {
  test::TestCore d;
  const std::int64_t later = d.clock.now_ms() + 3'600'000;
  for (int i = 0; i < 300; ++i)
    d.put("reminder", "r" + std::to_string(i), {{"text", std::string(200, 'x')}, {"due_at", later}, {"done", false}});
  // Closed, so that everything is in the main file, damaged, and opened again.
  *d.core().db.lock() = Store();
  damage_middle_pages(d.dir / "data" / DATABASE_NAME);
  auto reopened = open_store(d.dir / "data");
  ASSERT_TRUE(reopened) << reopened.error();
  *d.core().db.lock() = std::move(*reopened);

  const std::string unreadable = "Base locale illisible : database disk image is malformed";
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, d.setup.core);
  const Answer listed = *test::call_command(dispatcher, "items_list", {{"kind", "reminder"}});
  EXPECT_FALSE(listed.ok);
  EXPECT_EQ(listed.text, unreadable);
  const Json status = Json::parse(test::call_command(dispatcher, "sync_status")->text);
  EXPECT_EQ(status["state"], "error");
  EXPECT_EQ(status["message"], unreadable);

  ReminderMemory memory;
  auto pass = run_reminder_pass(d.core(), memory);
  ASSERT_FALSE(pass);
  EXPECT_EQ(pass.error(), unreadable);

  d.use_server("http://127.0.0.1:9", "jeton");
  run_sync_round(d.core());
  EXPECT_EQ(d.core().last_sync_status.copy().message, unreadable);
  EXPECT_FALSE(count_pending(*d.core().db.lock()));
  EXPECT_FALSE(select_dirty_items(*d.core().db.lock()));

  // A write answers ok only when it is stored: then it reads back.
  const Answer put = *test::call_command(dispatcher, "item_put", {{"kind", "note"}, {"id", "n"}, {"data", 1}});
  if (put.ok) EXPECT_EQ((*get_item(*d.core().db.lock(), "note", "n"))->data, 1);
  else EXPECT_TRUE(put.text.starts_with("Enregistrement impossible : ")) << put.text;
}

// The page tells the three answers apart: the stored item, {"conflict": ...} or an error text.
TEST(ItemCommands, AWriteFromAnotherVersionAnswersTheStoredItemAsAConflict) {
  test::TestCore d;
  test::ThreadPool pool;
  Dispatcher dispatcher{pool};
  add_core_commands(dispatcher, d.setup.core);
  const auto call = [&](const char* cmd, const Json& args) { return *test::call_command(dispatcher, cmd, args); };
  const Item theirs = d.put("note", "n", "theirs");
  const Json stored = Json::parse(item_to_json(theirs));
  while (d.setup.sync_wake->wait_for(std::chrono::milliseconds(0)) == WakeResult::woken) {}

  Answer refused = call("item_put", {{"kind", "note"}, {"id", "n"}, {"data", "mine"}, {"base", theirs.updated_at - 1}});
  ASSERT_TRUE(refused.ok) << refused.text;
  EXPECT_EQ(Json::parse(refused.text), (Json{{"conflict", stored}}));
  EXPECT_EQ(call("item_put", {{"kind", "note"}, {"id", "none"}, {"data", 1}, {"base", 5}}).text, R"({"conflict":null})");
  EXPECT_EQ(d.setup.sync_wake->wait_for(std::chrono::milliseconds(0)), WakeResult::timed_out) << "nothing to send";

  Answer batch = call("items_put", {{"items",
                                     {{{"kind", "note"}, {"id", "x"}, {"data", 1}},
                                      {{"kind", "note"}, {"id", "n"}, {"data", "mine"}, {"base", 1}}}}});
  ASSERT_TRUE(batch.ok) << batch.text;
  EXPECT_EQ(Json::parse(batch.text), (Json{{"conflicts", {{{"index", 1}, {"item", stored}}}}}));
  EXPECT_FALSE(d.get("note", "x")) << "all or none";
  EXPECT_EQ(d.get("note", "n"), theirs);

  Answer written = call("item_put", {{"kind", "note"}, {"id", "n"}, {"data", "mine"}, {"base", theirs.updated_at}});
  ASSERT_TRUE(written.ok) << written.text;
  EXPECT_EQ(Json::parse(written.text)["data"], "mine");
  EXPECT_EQ(call("item_put", {{"kind", "note"}, {"data", 1}, {"base", "12"}}).text,
            R"(invalid args `base` for command `item_put`: invalid type: string "12", expected i64)");
  EXPECT_TRUE(call("items_put", {{"items", {{{"kind", "note"}, {"id", "y"}, {"data", 1}, {"base", nullptr}}}}}).ok);
  EXPECT_TRUE(d.get("note", "y")) << "a null base is no base";
}
