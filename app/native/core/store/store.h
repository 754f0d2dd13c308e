#pragma once
// The local item store: one SQLite connection on "oskelt-local.db" in the data folder.
// Every operation here expects the caller to hold Core's `db` lock for the whole call; the
// connection is never used by two threads at once.

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "store/item.h"
#include "util/result.h"

namespace oskelt {

class Store {
 public:
  Store() = default;
  explicit Store(sqlite3* db) : db_(db) {}
  Store(Store&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Store& operator=(Store&& other) noexcept;
  ~Store();

  sqlite3* handle() const { return db_; }
  // The connection's last error text.
  std::string error() const;

 private:
  sqlite3* db_ = nullptr;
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

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

inline constexpr const char* kDatabaseName = "oskelt-local.db";

// Creates the data folder when missing, opens or creates the database and runs the schema.
Result<Store> open_store(const std::filesystem::path& data_dir);
Result<bool> create_schema(Store& store);

std::optional<Item> get_item(Store& store, const std::string& kind, const std::string& id);
// The local write: stamps updated_at (never below the previous stamp + 1), sets dirty = 1.
Result<Item> put_item(Store& store, const Clock& clock, const std::string& kind, const std::string& id,
                      const Json& data, bool deleted, const std::string& device);
// A row of kind, id, data, updated_at, deleted, device; data that is not JSON reads as null.
std::optional<Item> item_from_row(sqlite3_stmt* row);
// Steps through a statement selecting kind, id, data, updated_at, deleted, device; rows that
// cannot be converted are left out, and a failing step ends the list with what was read.
std::vector<Item> collect_items(Statement& statement);
// The kind's live items, newest first.
Result<std::vector<Item>> list_items(Store& store, const std::string& kind);
std::int64_t count_pending(Store& store);
void set_meta(Store& store, const std::string& key, const std::string& value);

}  // namespace oskelt
