#pragma once
// The local item store: one SQLite connection on "oskelt-local.db" in the data folder.
// Every operation here expects the caller to hold Core's `db` lock for the whole call; the
// connection is never used by two threads at once. A statement that fails (a damaged file, a
// full disk) is an error with SQLite's text, never an empty or partial answer; readers show it
// after STORE_UNREADABLE.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "state/item.h"
#include "util/result.h"

namespace oskelt {

class Store {
 public:
  Store() = default;
  explicit Store(sqlite3* db) : db_(db) {}
  Store(Store&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), cursor_resets_(std::exchange(other.cursor_resets_, 0)) {}
  Store& operator=(Store&& other) noexcept;
  ~Store();

  sqlite3* handle() const { return db_; }
  // The connection's last error text.
  std::string error() const;

  // Counts the resets of the sync cursor since the store was opened, so that a sync round can
  // tell whether the server it talked to is still the one the cursor belongs to.
  std::uint64_t cursor_resets() const { return cursor_resets_; }
  void count_cursor_reset() { ++cursor_resets_; }

 private:
  sqlite3* db_ = nullptr;
  std::uint64_t cursor_resets_ = 0;
};

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(const Store& store, const char* sql);
  Statement(const Statement&) = delete;
  ~Statement();

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  bool bind(int index, std::string_view text);
  bool bind(int index, std::int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(stmt_); }
  // Ready to run again; the bindings stay until bound again.
  void reset() { sqlite3_reset(stmt_); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Statements run together and kept only as a whole: the destructor rolls back what was not
// committed.
class Transaction {
 public:
  explicit Transaction(Store& store) : store_(store) {}
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Result<bool> begin();
  Result<bool> commit();

 private:
  Store& store_;
  bool open_ = false;
};

inline constexpr const char* DATABASE_NAME = "oskelt-local.db";
// How every failure of the store reads for the user, before SQLite's own text.
inline constexpr const char* STORE_UNREADABLE = "Base locale illisible : ";

// The schema version this program writes, kept in the file's PRAGMA user_version.
inline constexpr int STORE_SCHEMA_VERSION = 1;

// Creates the data folder when missing, opens or creates the database and runs the schema.
Result<Store> open_store(const std::filesystem::path& data_dir);
// Brings the schema to STORE_SCHEMA_VERSION by the migrations from the file's version; a current
// store is not written to, and one of a newer version is refused untouched.
Result<bool> create_schema(Store& store);
// The file's PRAGMA user_version.
Result<int> schema_version(Store& store);

// Runs SQL without results (several statements allowed).
Result<bool> exec_sql(Store& store, const char* sql);

// The row, deleted or not; nothing when there is none or it cannot be converted.
Result<std::optional<Item>> get_item(Store& store, const std::string& kind, const std::string& id);
// The local write: stamps updated_at (the previous stamp + 1 at least, saturating at the top of
// the range, so a remote stamp there cannot turn the edit into an older one), sets dirty = 1.
// Fails, storing nothing, when the previous row cannot be read.
Result<Item> put_item(Store& store, const Clock& clock, const std::string& kind, const std::string& id,
                      const Json& data, bool deleted, const std::string& device);

// One write of the page: put_item's kind, id, data and deleted and, for an item it edited, the
// updated_at of the version it edited from.
struct ItemPut {
  std::string kind;
  std::string id;
  Json data;
  bool deleted = false;
  std::optional<std::int64_t> base;
};

// A write refused because the item is no longer the version it was made from: another write, a
// sync round's most often, came in between. `stored` is the row as it is now, deleted or not, or
// nothing when there is none; `index` is the write's place in its batch.
struct Conflict {
  std::size_t index = 0;
  std::optional<Item> stored;
};
// What a write made from a version answers, alone or as a batch.
using Written = std::variant<Item, Conflict>;
using BatchWritten = std::variant<std::vector<Item>, std::vector<Conflict>>;

// put_item, unless the write names a base the stored row does not carry (another updated_at, or
// no row at all): then nothing is written and the answer is the conflict. A tombstone stamped
// `base` is the version the writer saw and is written over like any other.
Result<Written> put_item_from(Store& store, const Clock& clock, const ItemPut& put, const std::string& device);
// put_item_from for each write, in order, in one transaction, all or none: the items as stored;
// or every write whose base no longer holds, with nothing stored; or the first failure's error,
// with nothing stored.
Result<BatchWritten> put_items(Store& store, const Clock& clock, const std::vector<ItemPut>& puts,
                               const std::string& device);
// A row of kind, id, data, updated_at, deleted, device; data that the JSON reader refuses (not
// JSON, or nested deeper than JSON_MAX_DEPTH) reads as null.
std::optional<Item> item_from_row(sqlite3_stmt* row);
// Steps through a statement selecting kind, id, data, updated_at, deleted, device; rows that
// cannot be converted are left out; a failing step fails the whole list.
Result<std::vector<Item>> collect_items(Statement& statement);
// The kind's live items, newest first.
Result<std::vector<Item>> list_items(Store& store, const std::string& kind);
Result<std::int64_t> count_pending(Store& store);
Result<bool> set_meta(Store& store, const std::string& key, const std::string& value);

}  // namespace oskelt
