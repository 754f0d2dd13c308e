// A row of the store as another program (or a damaged file) may have left it: its data and
// device of any type, its cursor of any text. Every reader answers without failing: a row of the
// right types reads back as stored (data that is not JSON as null), any other is left out, and
// the cursor reads as its text parses or 0.

#include "fuzz.h"
#include "state/store.h"
#include "sync/sync_protocol.h"
#include "sync/sync_store.h"
#include "util/json.h"

using namespace oskelt;

namespace {

// Always the same moment: the writes of a row over the fuzzed one need no real time.
class FixedClock final : public Clock {
 public:
  std::int64_t now_ms() const override { return 1'000'000; }
};

Store& memory_store() {
  static Store store = [] {
    sqlite3* raw = nullptr;
    FUZZ_CHECK(sqlite3_open(":memory:", &raw) == SQLITE_OK);
    Store opened(raw);
    FUZZ_CHECK(create_schema(opened));
    return opened;
  }();
  return store;
}

// SQLite's types a column may hold, as the input's bits choose.
enum class Type { text, blob, integer, null };
Type type_of(std::uint8_t bits) { return static_cast<Type>(bits & 3); }

bool bind_as(Statement& st, int index, Type type, std::string_view value) {
  switch (type) {
    case Type::text: return st.bind(index, std::string(value));  // never a null pointer: that binds NULL
    case Type::integer: return st.bind(index, static_cast<std::int64_t>(value.size()));
    case Type::null: return sqlite3_bind_null(st.get(), index) == SQLITE_OK;
    case Type::blob: break;
  }
  // An empty blob too, never a null pointer, which binds NULL.
  return sqlite3_bind_blob(st.get(), index, value.empty() ? "" : value.data(), static_cast<int>(value.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

// What a TEXT column holds of a value bound as the type: SQLite turns an integer into its
// decimal text; a blob stays one.
std::optional<std::string> stored_text(Type type, std::string_view value) {
  if (type == Type::text) return std::string(value);
  if (type == Type::integer) return std::to_string(value.size());
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Type data_type = type_of(data[0]), device_type = type_of(data[0] >> 2), cursor_type = type_of(data[0] >> 4);
  const bool deleted = data[0] & 0x40;
  const std::int64_t updated_at = static_cast<std::int8_t>(data[1]) * 1'000'003LL;
  std::string_view rest = fuzz::text_of(data + 2, size - 2);
  const std::string kind(fuzz::take_field(rest)), id(fuzz::take_field(rest));
  const std::string_view text = fuzz::take_field(rest), device = fuzz::take_field(rest), cursor = rest;

  Store& store = memory_store();
  FUZZ_CHECK(exec_sql(store, "DELETE FROM items; DELETE FROM meta"));
  {
    // The table's NOT NULL columns refuse a null: such a row cannot exist.
    Statement st(store, "INSERT INTO items VALUES(?1,?2,?3,?4,?5,?6,0)");
    FUZZ_CHECK(st.ok() && st.bind(1, kind) && st.bind(2, id) && st.bind(4, updated_at) &&
               st.bind(5, std::int64_t{deleted}));
    FUZZ_CHECK(bind_as(st, 3, data_type, text) && bind_as(st, 6, device_type, device));
    const int rc = st.step();
    FUZZ_CHECK(rc == SQLITE_DONE || (data_type == Type::null && (rc & 0xff) == SQLITE_CONSTRAINT));
    if (rc != SQLITE_DONE) return 0;
  }
  const auto got = get_item(store, kind, id);
  FUZZ_CHECK(got);
  const auto data_text = stored_text(data_type, text), device_text = stored_text(device_type, device);
  const bool readable = data_text && (device_type == Type::null || device_text);
  FUZZ_CHECK(got->has_value() == readable);
  if (readable) {
    const Item& item = **got;
    FUZZ_CHECK(item.kind == kind && item.id == id && item.updated_at == updated_at && item.deleted == deleted);
    // The data as the project's reader takes it; what it refuses reads as null.
    const auto parsed = parse_json_text(*data_text);
    FUZZ_CHECK(item.data == (parsed ? *parsed : Json()));
    FUZZ_CHECK(item.device == device_text);
    const auto listed = list_items(store, kind);
    FUZZ_CHECK(listed && listed->size() == (deleted ? 0u : 1u));
  }
  // A local write over the row reads it first, whatever it holds.
  FixedClock clock;
  const auto written = put_item(store, clock, kind, id, Json{{"n", 1}}, false, "pc");
  FUZZ_CHECK(written && written->data == Json({{"n", 1}}));

  {
    Statement st(store, "INSERT INTO meta VALUES('cursor',?1)");
    FUZZ_CHECK(st.ok() && bind_as(st, 1, cursor_type, cursor));
    if (st.step() != SQLITE_DONE) return 0;  // a null value is refused
  }
  const auto read = read_cursor(store);
  FUZZ_CHECK(read);
  if (cursor_type == Type::text) FUZZ_CHECK(*read == parse_cursor_text(cursor).value_or(0));
  return 0;
}
