#include "sync/sync_store.h"

#include "sync/sync_protocol.h"

namespace oskelt {

namespace {

constexpr const char* SELECT_DIRTY =
    "SELECT kind,id,data,updated_at,deleted,device FROM items WHERE dirty=1 LIMIT 2000";
constexpr const char* READ_CURSOR = "SELECT value FROM meta WHERE key=?1";
constexpr const char* ACKNOWLEDGE = "UPDATE items SET dirty=0 WHERE kind=?1 AND id=?2 AND updated_at=?3";
// The received item replaces a local row that is strictly older, or that get_item could not
// convert (and so counts as none); one statement, so the apply reads each row once. A row that
// stays as it is makes no change. On equal stamps a copy that differs in data, deleted or device
// is another device's write the server kept instead of this one's: taking it is how every device
// ends up with the server's copy. Only an exact echo of the row is skipped.
constexpr const char* APPLY_REMOTE =
    "INSERT INTO items(kind,id,data,updated_at,deleted,device,dirty) VALUES(?1,?2,?3,?4,?5,?6,0)\n"
    "                 ON CONFLICT(kind,id) DO UPDATE SET data=?3, updated_at=?4, deleted=?5, device=?6, dirty=0\n"
    "                 WHERE items.updated_at < ?4 OR typeof(items.updated_at) <> 'integer'\n"
    "                   OR (items.updated_at = ?4 AND (items.data IS NOT ?3 OR items.deleted IS NOT ?5\n"
    "                                              OR items.device IS NOT ?6))\n"
    "                   OR typeof(items.data) <> 'text' OR typeof(items.deleted) <> 'integer'\n"
    "                   OR (items.device IS NOT NULL AND typeof(items.device) <> 'text')";

}  // namespace

Result<std::vector<Item>> select_dirty_items(Store& store) {
  Statement st(store, SELECT_DIRTY);
  if (!st.ok()) return Error{store.error()};
  return collect_items(st);
}

Result<std::int64_t> read_cursor(Store& store) {
  Statement st(store, READ_CURSOR);
  if (!st.ok() || !st.bind(1, std::string_view("cursor"))) return Error{store.error()};
  const int rc = st.step();
  if (rc == SQLITE_DONE) return std::int64_t{0};
  if (rc != SQLITE_ROW) return Error{store.error()};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
  if (!text) return std::int64_t{0};
  return parse_cursor_text(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0))))
      .value_or(0);
}

Result<bool> write_cursor(Store& store, std::int64_t cursor) {
  return set_meta(store, "cursor", std::to_string(cursor));
}

Result<bool> reset_cursor(Store& store) {
  store.count_cursor_reset();
  return write_cursor(store, 0);
}

Result<bool> acknowledge_items(Store& store, const std::vector<Item>& sent) {
  Statement st(store, ACKNOWLEDGE);
  if (!st.ok()) return Error{store.error()};
  for (const auto& item : sent) {
    if (!st.bind(1, item.kind) || !st.bind(2, item.id) || !st.bind(3, item.updated_at) || st.step() != SQLITE_DONE)
      return Error{store.error()};
    st.reset();
  }
  return true;
}

Result<std::int64_t> apply_remote_items(Store& store, const std::vector<Item>& received) {
  Statement st(store, APPLY_REMOTE);
  if (!st.ok()) return Error{store.error()};
  std::int64_t applied = 0;
  for (const auto& item : received) {
    const bool bound = st.bind(1, item.kind) && st.bind(2, item.id) && st.bind(3, to_compact(item.data)) &&
                       st.bind(4, item.updated_at) && st.bind(5, std::int64_t{item.deleted ? 1 : 0}) &&
                       (item.device ? st.bind(6, *item.device) : sqlite3_bind_null(st.get(), 6) == SQLITE_OK);
    if (!bound || st.step() != SQLITE_DONE) return Error{store.error()};
    applied += sqlite3_changes(store.handle());
    st.reset();
  }
  return applied;
}

}  // namespace oskelt
