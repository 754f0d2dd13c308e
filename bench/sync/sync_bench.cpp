// sync_bench: one round that sends 2000 dirty items, and one that receives and applies 10,000,
// against the sync test server on 127.0.0.1. Prints the time of each round and the share of it
// spent holding the `db` lock (the two locked halves of the round, timed on a twin device).

#include <chrono>
#include <cstdio>
#include <functional>

#include "oskelt_test/sync_server.h"
#include "oskelt_test/test_core.h"
#include "sync/http_client.h"
#include "sync/sync_round.h"

using namespace oskelt;
using Steady = std::chrono::steady_clock;

namespace {

constexpr const char* kToken = "bench";

double ms_since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double timed(const std::function<void()>& work) {
  const auto start = Steady::now();
  work();
  return ms_since(start);
}

struct LockedShare {
  double locked_ms = 0;
  double total_ms = 0;
};

// The round's steps one by one, timing the two halves that hold `db`.
LockedShare profiled_round(test::TestCore& device, const std::string& url) {
  LockedShare share;
  const auto start = Steady::now();
  Result<OutgoingBatch> batch = Error{""};
  share.locked_ms += timed([&] { batch = collect_outgoing(device.core()); });
  HttpRequest request;
  request.method = "POST";
  request.url = url + "/api/sync";
  request.headers = {std::string("Authorization: Bearer ") + kToken, "Content-Type: application/json"};
  request.body = sync_request_body(batch->cursor, "bench", batch->items);
  const HttpResponse response = http_exchange(request);
  const auto reply = parse_sync_resp(response.body);
  if (!reply) std::fprintf(stderr, "unreadable reply: %s\n", reply.error().c_str());
  share.locked_ms += timed([&] { settle_reply(device.core(), batch->items, *reply); });
  share.total_ms = ms_since(start);
  return share;
}

void fill_dirty(test::TestCore& device, int count) {
  for (int i = 0; i < count; ++i)
    device.put("entry", "e" + std::to_string(i), {{"text", "entrée numéro " + std::to_string(i)}, {"done", false}});
}

void report(const char* what, double round_ms, const LockedShare& share) {
  std::printf("%-36s round %8.1f ms   db lock %7.1f of %7.1f ms (%4.1f %%)\n", what, round_ms, share.locked_ms,
              share.total_ms, 100.0 * share.locked_ms / share.total_ms);
}

}  // namespace

int main() {
  {
    test::SyncServer server(kToken);
    test::TestCore device, twin;
    device.use_server(server.url(), kToken);
    fill_dirty(device, 2000);
    fill_dirty(twin, 2000);
    const double round_ms = timed([&] { run_sync_round(device.core()); });
    if (device.pending() != 0) std::fprintf(stderr, "round left %lld dirty\n", static_cast<long long>(device.pending()));
    report("send 2000 dirty items", round_ms, profiled_round(twin, server.url()));
  }
  {
    test::SyncServer server(kToken);
    for (int i = 0; i < 10'000; ++i)
      server.put({{"kind", "note"},
                  {"id", "n" + std::to_string(i)},
                  {"data", {{"text", "note reçue " + std::to_string(i)}, {"theme", "perso"}}},
                  {"updated_at", 1'000 + i},
                  {"device", "autre PC"}});
    test::TestCore device, twin;
    device.use_server(server.url(), kToken);
    const double round_ms = timed([&] { run_sync_round(device.core()); });
    if (device.events.named("items-changed").empty()) std::fprintf(stderr, "nothing applied\n");
    report("receive and apply 10000 items", round_ms, profiled_round(twin, server.url()));
  }
  return 0;
}
