// sync_bench: one round that sends 2000 dirty items, and one that receives and applies 10,000,
// against the sync test server on 127.0.0.1. Prints the time of each round and the longest
// time a reader of the store (the bar's items_list) waited for the `db` lock meanwhile, per
// 1,000 items, beside its goal of 100 ms. The receiving round's reply is encoded and compressed
// before the round, so that its time is the client's (receiving, decoding, reading, applying),
// printed beside its goal of 300 ms with the CPU time of the round's thread.
// Usage: sync_bench [send|receive]

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "oskelt_test/sync_server.h"
#include "oskelt_test/test_core.h"
#include "sync/sync_round.h"

using namespace oskelt;
using Steady = std::chrono::steady_clock;

namespace {

constexpr const char* TOKEN = "bench";
constexpr double GOAL_MS_PER_1000 = 100.0;
constexpr double CLIENT_GOAL_MS = 300.0;

double ms_between(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The CPU time of the calling thread: what the round costs whatever else the machine runs.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Measured {
  double round_ms = 0;
  double cpu_ms = 0;
  double longest_wait_ms = 0;
};

// Runs the round while another thread takes the `db` lock over and over, as the page's
// commands do, and keeps the longest wait for it.
Measured round_with_reader(test::TestCore& device) {
  std::atomic<bool> done{false};
  double longest = 0;
  std::thread reader([&] {
    while (!done) {
      const auto asked = Steady::now();
      { auto db = device.core().db.lock(); }
      longest = std::max(longest, ms_between(asked, Steady::now()));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const auto start = Steady::now();
  const double cpu_start = thread_cpu_ms();
  run_sync_round(device.core());
  const double cpu_ms = thread_cpu_ms() - cpu_start;
  const double round_ms = ms_between(start, Steady::now());
  done = true;
  reader.join();
  return {round_ms, cpu_ms, longest};
}

void fill_dirty(test::TestCore& device, int count) {
  for (int i = 0; i < count; ++i)
    device.put("entry", "e" + std::to_string(i), {{"text", "entrée numéro " + std::to_string(i)}, {"done", false}});
}

void report_lock_wait(int items, const Measured& m) {
  const double per_1000 = m.longest_wait_ms * 1000.0 / items;
  std::printf("   longest db lock wait %7.1f ms = %6.1f ms per 1000 items (goal %.0f ms: %.2f of goal)\n",
              m.longest_wait_ms, per_1000, GOAL_MS_PER_1000, per_1000 / GOAL_MS_PER_1000);
}

void report(const char* what, int items, const Measured& m) {
  std::printf("%-30s round %8.1f ms", what, m.round_ms);
  report_lock_wait(items, m);
}

// The round against a prepared reply: its time is the client's.
void report_client(const char* what, int items, const Measured& m) {
  std::printf("%-30s client %7.1f ms (goal %.0f ms: %.2f of goal; CPU of its thread %.1f ms)", what, m.round_ms,
              CLIENT_GOAL_MS, m.round_ms / CLIENT_GOAL_MS, m.cpu_ms);
  report_lock_wait(items, m);
}

}  // namespace

// "send" or "receive" runs that round alone (to profile it); both run otherwise.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (only != "receive") {
    test::SyncServer server(TOKEN);
    test::TestCore device;
    device.use_server(server.url(), TOKEN);
    fill_dirty(device, 2000);
    const Measured m = round_with_reader(device);
    if (device.pending() != 0) std::fprintf(stderr, "round left %lld dirty\n", static_cast<long long>(device.pending()));
    report("send 2000 dirty items", 2000, m);
  }
  if (only != "send") {
    constexpr int RECEIVED = 10'000;
    test::SyncServer server(TOKEN);
    for (int i = 0; i < RECEIVED; ++i)
      server.put({{"kind", "note"},
                  {"id", "n" + std::to_string(i)},
                  {"data", {{"text", "note reçue " + std::to_string(i)}, {"theme", "perso"}}},
                  {"updated_at", 1'000 + i},
                  {"device", "autre PC"}});
    server.prepare_reply(0);
    test::TestCore device;
    device.use_server(server.url(), TOKEN);
    const Measured m = round_with_reader(device);
    if (device.events.named("items-changed").empty()) std::fprintf(stderr, "nothing applied\n");
    report_client("receive and apply 10000 items", RECEIVED, m);
  }
  return 0;
}
