#include "state/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "util/files.h"

namespace oskelt {

namespace {

// MIGRATIONS[v] brings a store at schema version v (its PRAGMA user_version) to v + 1, in one
// transaction with the new version. Version 0 is a new file or one written before the version
// was kept; the tables of the latter already are version 1's, hence IF NOT EXISTS.
constexpr const char* MIGRATIONS[] = {
    "CREATE TABLE IF NOT EXISTS items (\n"
    "  kind TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,\n"
    "  updated_at INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,\n"
    "  device TEXT, dirty INTEGER NOT NULL DEFAULT 0,\n"
    "  PRIMARY KEY (kind, id));\n"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
};
static_assert(std::size(MIGRATIONS) == STORE_SCHEMA_VERSION);

constexpr const char* SELECT_ITEM =
    "SELECT kind,id,data,updated_at,deleted,device FROM items WHERE kind=?1 AND id=?2";
constexpr const char* UPSERT_ITEM =
    "INSERT INTO items(kind,id,data,updated_at,deleted,device,dirty) VALUES(?1,?2,?3,?4,?5,?6,1)\n"
    "                 ON CONFLICT(kind,id) DO UPDATE SET data=?3, updated_at=?4, deleted=?5, device=?6, dirty=1";
constexpr const char* LIST_ITEMS =
    "SELECT kind,id,data,updated_at,deleted,device FROM items WHERE kind=?1 AND deleted=0 ORDER BY updated_at DESC";
constexpr const char* COUNT_PENDING = "SELECT COUNT(*) FROM items WHERE dirty=1";
constexpr const char* SET_META =
    "INSERT INTO meta(key,value) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=?2";

std::optional<std::string> text_column(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
}

// One more than a stamp, held at the top of the range: a stamp never wraps into the past.
std::int64_t stamp_after(std::int64_t stamp) {
  return stamp == std::numeric_limits<std::int64_t>::max() ? stamp : stamp + 1;
}

// The database and the journal files SQLite keeps beside it hold the user's notes and messages:
// they are the user's alone. SQLite gives a new journal file the database file's mode, so the
// database is made private before it is opened, and is created private when missing.
void make_database_private(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    (void)::fchmod(fd, 0600);  // whatever the umask
    ::close(fd);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) (void)make_private_file(path + suffix);
}

// get_item on a prepared SELECT_ITEM statement, left ready for the next read.
Result<std::optional<Item>> select_item(const Store& store, Statement& st, const std::string& kind,
                                        const std::string& id) {
  if (!st.ok() || !st.bind(1, kind) || !st.bind(2, id)) return Error{store.error()};
  const int step = st.step();
  if (step != SQLITE_ROW && step != SQLITE_DONE) return Error{store.error()};
  std::optional<Item> found = step == SQLITE_ROW ? item_from_row(st.get()) : std::nullopt;
  st.reset();
  return found;
}

// put_item's two statements, prepared once for any number of writes.
class ItemWriter {
 public:
  explicit ItemWriter(Store& store) : store_(store), select_(store, SELECT_ITEM), upsert_(store, UPSERT_ITEM) {}

  // The previous row is read once: it gives the stamp floor and, for a write made from a
  // version, tells whether that version is still the stored one.
  Result<Written> put(const Clock& clock, const ItemPut& put, const std::string& device) {
    const auto previous = select_item(store_, select_, put.kind, put.id);
    if (!previous) return Error{previous.error()};
    if (put.base && (!*previous || (*previous)->updated_at != *put.base)) return Written{Conflict{0, *previous}};
    const std::int64_t floor = *previous ? stamp_after((*previous)->updated_at) : 1;
    const std::int64_t updated_at = std::max(clock.now_ms(), floor);
    const bool stored = upsert_.ok() && upsert_.bind(1, put.kind) && upsert_.bind(2, put.id) &&
                        upsert_.bind(3, to_compact(put.data)) && upsert_.bind(4, updated_at) &&
                        upsert_.bind(5, std::int64_t{put.deleted ? 1 : 0}) && upsert_.bind(6, device) &&
                        upsert_.step() == SQLITE_DONE;
    if (!stored) return Error{store_.error()};
    upsert_.reset();
    return Written{Item{put.kind, put.id, put.data, updated_at, put.deleted, device}};
  }

 private:
  Store& store_;
  Statement select_;
  Statement upsert_;
};

}  // namespace

Store& Store::operator=(Store&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    cursor_resets_ = std::exchange(other.cursor_resets_, 0);
  }
  return *this;
}

Store::~Store() {
  if (db_) sqlite3_close_v2(db_);
}

std::string Store::error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

Statement::Statement(const Store& store, const char* sql) {
  if (sqlite3_prepare_v2(store.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::bind(int index, std::string_view text) {
  return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
}

bool Statement::bind(int index, std::int64_t value) {
  return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

Result<Store> open_store(const std::filesystem::path& data_dir) {
  (void)make_private_folder(data_dir);  // a failure shows when the database is opened
  sqlite3* raw = nullptr;
  const auto path = (data_dir / DATABASE_NAME).string();
  make_database_private(path);
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Store store(raw);
  if (rc != SQLITE_OK) return Error{store.error()};
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  if (auto schema = create_schema(store); !schema) return Error{schema.error()};
  return store;
}

Result<int> schema_version(Store& store) {
  Statement st(store, "PRAGMA user_version");
  if (!st.ok() || st.step() != SQLITE_ROW) return Error{store.error()};
  return static_cast<int>(sqlite3_column_int64(st.get(), 0));
}

namespace {

// A schema this program does not know is refused: it cannot tell what a write would break.
Result<bool> refuse_newer(Store& store) {
  const auto version = schema_version(store);
  if (!version) return Error{version.error()};
  if (*version < 0 || *version > STORE_SCHEMA_VERSION)
    return Error{"écrite par une version plus récente d'Oskelt (schéma " + std::to_string(*version) + ")"};
  return true;
}

}  // namespace

Result<bool> create_schema(Store& store) {
  // Before anything else: even the journal mode is a write that a newer program's file must not get.
  if (auto refused = refuse_newer(store); !refused) return refused;
  // Outside any transaction: SQLite cannot change the journal mode inside one.
  if (auto wal = exec_sql(store, "PRAGMA journal_mode=WAL"); !wal) return wal;
  if (auto version = schema_version(store); version && *version == STORE_SCHEMA_VERSION) return true;
  Transaction migration(store);
  if (auto begun = migration.begin(); !begun) return begun;
  // Again under the write lock: another process may have migrated meanwhile.
  if (auto refused = refuse_newer(store); !refused) return refused;
  const int version = *schema_version(store);
  for (int v = version; v < STORE_SCHEMA_VERSION; ++v) {
    if (auto step = exec_sql(store, MIGRATIONS[v]); !step) return step;
  }
  const std::string stamp = "PRAGMA user_version=" + std::to_string(STORE_SCHEMA_VERSION);
  if (auto stamped = exec_sql(store, stamp.c_str()); !stamped) return stamped;
  return migration.commit();
}

std::optional<Item> item_from_row(sqlite3_stmt* row) {
  auto kind = text_column(row, 0);
  auto id = text_column(row, 1);
  auto data = text_column(row, 2);
  if (!kind || !id || !data || sqlite3_column_type(row, 3) != SQLITE_INTEGER ||
      sqlite3_column_type(row, 4) != SQLITE_INTEGER)
    return std::nullopt;
  Item item;
  item.kind = std::move(*kind);
  item.id = std::move(*id);
  // The program's reader, with its depth limit: a row written elsewhere cannot exhaust the stack.
  auto parsed = parse_json_text(*data);
  item.data = parsed ? std::move(*parsed) : Json(nullptr);
  item.updated_at = sqlite3_column_int64(row, 3);
  item.deleted = sqlite3_column_int64(row, 4) != 0;
  if (sqlite3_column_type(row, 5) != SQLITE_NULL) {
    item.device = text_column(row, 5);
    if (!item.device) return std::nullopt;
  }
  return item;
}

Result<std::optional<Item>> get_item(Store& store, const std::string& kind, const std::string& id) {
  Statement st(store, SELECT_ITEM);
  return select_item(store, st, kind, id);
}

Result<Item> put_item(Store& store, const Clock& clock, const std::string& kind, const std::string& id,
                      const Json& data, bool deleted, const std::string& device) {
  auto written = put_item_from(store, clock, ItemPut{kind, id, data, deleted, std::nullopt}, device);
  if (!written) return Error{written.error()};
  return std::get<Item>(std::move(*written));  // no base: never a conflict
}

Result<Written> put_item_from(Store& store, const Clock& clock, const ItemPut& put, const std::string& device) {
  return ItemWriter(store).put(clock, put, device);
}

Result<BatchWritten> put_items(Store& store, const Clock& clock, const std::vector<ItemPut>& puts,
                               const std::string& device) {
  Transaction transaction(store);
  if (auto begun = transaction.begin(); !begun) return Error{begun.error()};
  ItemWriter writer(store);
  std::vector<Item> items;
  std::vector<Conflict> conflicts;
  items.reserve(puts.size());
  // After a conflict the later writes still run, so that the answer names every write whose base
  // no longer holds; the transaction is then rolled back.
  for (std::size_t i = 0; i < puts.size(); ++i) {
    auto written = writer.put(clock, puts[i], device);
    if (!written) return Error{written.error()};
    if (auto* conflict = std::get_if<Conflict>(&*written)) {
      conflict->index = i;
      conflicts.push_back(std::move(*conflict));
    } else {
      items.push_back(std::get<Item>(std::move(*written)));
    }
  }
  if (!conflicts.empty()) return BatchWritten{std::move(conflicts)};
  if (auto committed = transaction.commit(); !committed) return Error{committed.error()};
  return BatchWritten{std::move(items)};
}

Result<std::vector<Item>> list_items(Store& store, const std::string& kind) {
  Statement st(store, LIST_ITEMS);
  if (!st.ok() || !st.bind(1, kind)) return Error{store.error()};
  return collect_items(st);
}

Result<std::vector<Item>> collect_items(Statement& statement) {
  std::vector<Item> items;
  int rc;
  while ((rc = statement.step()) == SQLITE_ROW)
    if (auto item = item_from_row(statement.get())) items.push_back(std::move(*item));
  if (rc != SQLITE_DONE) return Error{sqlite3_errmsg(sqlite3_db_handle(statement.get()))};
  return items;
}

Result<std::int64_t> count_pending(Store& store) {
  Statement st(store, COUNT_PENDING);
  if (!st.ok() || st.step() != SQLITE_ROW) return Error{store.error()};
  return sqlite3_column_int64(st.get(), 0);
}

Result<bool> set_meta(Store& store, const std::string& key, const std::string& value) {
  Statement st(store, SET_META);
  if (!st.ok() || !st.bind(1, key) || !st.bind(2, value) || st.step() != SQLITE_DONE) return Error{store.error()};
  return true;
}

Result<bool> exec_sql(Store& store, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(store.handle(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : store.error();
    sqlite3_free(message);
    return Error{text};
  }
  return true;
}

Result<bool> Transaction::begin() {
  auto begun = exec_sql(store_, "BEGIN IMMEDIATE");
  open_ = begun.ok();
  return begun;
}

Result<bool> Transaction::commit() {
  auto committed = exec_sql(store_, "COMMIT");
  // A failed COMMIT may leave the transaction open; the destructor then rolls it back.
  if (committed) open_ = false;
  return committed;
}

Transaction::~Transaction() {
  if (open_ && !sqlite3_get_autocommit(store_.handle())) (void)exec_sql(store_, "ROLLBACK");
}

}  // namespace oskelt
