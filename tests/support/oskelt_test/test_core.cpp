#include "oskelt_test/test_core.h"

#include <stdexcept>

#include "sync/sync_store.h"

namespace oskelt::test {

TestCore::TestCore() {
  auto built = build_core(dir / "config", dir / "data", facilities_of(*this));
  if (!built) throw std::runtime_error(built.error());
  setup = std::move(*built);
}

void TestCore::use_server(const std::string& url, const std::string& token, const std::string& device) {
  auto settings = core().settings.lock();
  settings->server_mode = "custom";
  settings->server_url = url;
  settings->token = token;
  settings->device_name = device;
}

Item TestCore::put(const std::string& kind, const std::string& id, const Json& data, bool deleted) {
  const std::string device = core().settings.lock()->device_name;
  auto db = core().db.lock();
  auto stored = put_item(*db, clock, kind, id, data, deleted, device);
  if (!stored) throw std::runtime_error(stored.error());
  return *stored;
}

namespace {

template <class T>
T checked(Result<T> result) {
  if (!result) throw std::runtime_error(result.error());
  return std::move(*result);
}

}  // namespace

std::optional<Item> TestCore::get(const std::string& kind, const std::string& id) {
  return checked(get_item(*core().db.lock(), kind, id));
}

std::int64_t TestCore::pending() { return checked(count_pending(*core().db.lock())); }

std::int64_t TestCore::stored_cursor() { return checked(read_cursor(*core().db.lock())); }

}  // namespace oskelt::test
