// Synchronisation against a real HTTP server on 127.0.0.1: the wire form, the round's rules and
// outcomes, the loop's wake-ups, the status, and the connection test.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "command_table.h"
#include "oskelt_test/failing_disk.h"
#include "oskelt_test/sync_server.h"
#include "oskelt_test/test_core.h"
#include "settings/settings_commands.h"
#include "state/sync_status.h"
#include "store/item_commands.h"
#include "sync/http_client.h"
#include "sync/server_address.h"
#include "sync/sync_commands.h"
#include "sync/sync_loop.h"
#include "sync/sync_protocol.h"
#include "sync/sync_store.h"
#include "util/text.h"

using namespace oskelt;
using namespace std::chrono_literals;
using test::SyncFault;
using test::SyncServer;
using test::TestCore;

namespace {

constexpr const char* TOKEN = "jeton-test";
// The program's own time limit: a loaded machine must not turn a round into a failure.
void round(TestCore& device) { run_sync_round(device.core()); }

SyncStatus status_of(TestCore& device) { return device.core().last_sync_status.copy(); }

// Points the built-in address at a test server for the test's duration.
class DefaultServerOverride {
 public:
  explicit DefaultServerOverride(std::string url) : saved_(default_server_url()) { override_default_server(std::move(url)); }
  ~DefaultServerOverride() { override_default_server(saved_); }

 private:
  std::string saved_;
};

}  // namespace

TEST(ServerAddress, EffectiveUrlFollowsTheModeAndTrimsCustomAddresses) {
  struct Case {
    const char* mode;
    const char* url;
    std::string expected;
  };
  const Case cases[] = {
      {"custom", "  http://h:1/base//  ", "http://h:1/base"},
      {"custom", "\u00a0http://h/\u2003", "http://h"},
      {"custom", "  / // ", "/ "},  // blanks go first, then the trailing slashes
      {"custom", " // ", ""},
      {"custom", "", ""},
      {"Custom", "http://h", default_server_url()},
      {"default", "http://h", default_server_url()},
      {"", "http://h", default_server_url()},
  };
  for (const auto& c : cases) {
    Settings s;
    s.server_mode = c.mode;
    s.server_url = c.url;
    EXPECT_EQ(effective_server_url(s), c.expected) << c.mode << " / " << c.url;
  }
}

TEST(ServerAddress, MaskHidesTheBuiltInAddressWithAndWithoutScheme) {
  DefaultServerOverride use("https://sync.example.test");
  EXPECT_EQ(mask_default_server("POST https://sync.example.test/api/sync: refused; sync.example.test down"),
            "POST serveur par défaut/api/sync: refused; serveur par défaut down");
  EXPECT_EQ(mask_default_server("http://other.test/x"), "http://other.test/x");
  EXPECT_EQ(replace_with_default_server_label("aaaa", "aa"), "serveur par défautserveur par défaut");
}

TEST(SyncWire, RequestBodyIsCompactSortedAndEscaped) {
  const Item with_device{"reminder", "r1", Json::parse(R"({"text":"a\"b\\c/é\b\u0001","done":false,"due_at":5,"z":{"b":1,"a":[{"y":0,"x":0}]}})"),
                         -7, true, std::string("PC")};
  const Item without_device{"note", "n1", nullptr, 9, false, std::nullopt};
  EXPECT_EQ(sync_request_body(-3, "Mon PC ", {with_device, without_device}),
            R"({"cursor":-3,"device":"Mon PC ","items":[)"
            R"({"data":{"done":false,"due_at":5,"text":"a\"b\\c/é\b\u0001","z":{"a":[{"x":0,"y":0}],"b":1}},)"
            R"("deleted":true,"device":"PC","id":"r1","kind":"reminder","updated_at":-7},)"
            R"({"data":null,"deleted":false,"id":"n1","kind":"note","updated_at":9}]})");
}

TEST(SyncWire, ReplyReadingAcceptsTheTwoShapes) {
  auto object = parse_sync_resp(R"( {"extra":{"x":1,"x":2},"items":[],"cursor":-4} )");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->cursor, -4);
  EXPECT_TRUE(object->items.empty());

  auto positional = parse_sync_resp(
      R"([9,[["note","a",{"k":1,"k":2},5],["note","b",null,6,true,"tel"],{"kind":"clip","id":"latest","updated_at":7,"device":null}]])");
  ASSERT_TRUE(positional) << positional.error();
  ASSERT_EQ(positional->items.size(), 3u);
  EXPECT_EQ(positional->items[0], (Item{"note", "a", Json{{"k", 2}}, 5, false, std::nullopt}));
  EXPECT_EQ(positional->items[1], (Item{"note", "b", nullptr, 6, true, std::string("tel")}));
  EXPECT_EQ(positional->items[2], (Item{"clip", "latest", nullptr, 7, false, std::nullopt}));
}

TEST(SyncWire, ReplyReadingRejectsEveryMalformedShape) {
  const char* bad[] = {
      "",
      R"({"items":[]})",
      R"({"cursor":1.5,"items":[]})",
      R"({"cursor":1e3,"items":[]})",
      R"({"cursor":"1","items":[]})",
      R"({"cursor":9223372036854775808,"items":[]})",
      R"({"cursor":1,"cursor":2,"items":[]})",
      R"({"cursor":1,"items":[]} x)",
      R"({"cursor":1,"items":[]}{})",
      R"([1])",
      R"([1,[],3])",
      R"({"cursor":1,"items":{}})",
      R"({"cursor":1,"items":[{"kind":"n","id":"a","updated_at":1,"id":"b"}]})",
      R"({"cursor":1,"items":[{"kind":"n","id":"a"}]})",
      R"({"cursor":1,"items":[{"kind":"n","id":"a","updated_at":1.5}]})",
      R"({"cursor":1,"items":[{"kind":"n","id":"a","updated_at":1,"deleted":null}]})",
      R"({"cursor":1,"items":[{"kind":"n","id":"a","updated_at":1,"device":3}]})",
      R"({"cursor":1,"items":[["n","a",null]]})",
      R"({"cursor":1,"items":[["n","a",null,1,false,null,7]]})",
      R"({"cursor":1,"items":[5]})",
      "<html></html>",
  };
  for (const char* body : bad) EXPECT_FALSE(parse_sync_resp(body)) << body;
  EXPECT_EQ(parse_sync_resp(R"({"items":[]})").error(), "missing field `cursor`");
  EXPECT_EQ(parse_sync_resp(R"(5)").error(), "invalid type: integer `5`, expected struct SyncResp");
}

TEST(SyncWire, ReplyReadingRefusesNestingDeeperThanTheLimit) {
  // The reply object, its items and the item make three levels; the data gets the rest.
  auto reply_with_data_depth = [](std::size_t depth) {
    return R"({"cursor":1,"items":[{"kind":"n","id":"a","updated_at":1,"data":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}]}";
  };
  EXPECT_TRUE(parse_sync_resp(reply_with_data_depth(JSON_MAX_DEPTH - 3)));
  auto deep = parse_sync_resp(reply_with_data_depth(JSON_MAX_DEPTH - 2));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "nesting deeper than 512 levels at line 1 column 574");
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(parse_sync_resp(R"({"cursor":1,"items":[{"kind":")" + std::string(4000, '[') + R"(\"[","id":"a","updated_at":1}]})"));
}

TEST(SyncWire, CursorTextParsesSignedDecimalOnly) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0", 0}, {"42", 42}, {"-42", -42}, {"+42", 42}, {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}, {"", std::nullopt},
      {"12a", std::nullopt}, {"12 ", std::nullopt}, {" 12", std::nullopt}, {"+-1", std::nullopt},
      {"-", std::nullopt}, {"1.0", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_cursor_text(text), expected) << text;
}

TEST(HttpClient, AnExceptionFromTheBodyReaderComesOutOfTheExchange) {
  SyncServer server(TOKEN);
  HttpRequest request;
  request.url = server.url() + "/api/ping";
  request.headers = {std::string("Authorization: Bearer ") + TOKEN};
  request.on_body = [](std::string_view, const HttpResponse&) -> bool { throw std::length_error("trop long"); };
  EXPECT_THROW(http_exchange(request), std::length_error);
  request.on_body = nullptr;
  EXPECT_EQ(http_exchange(request).body, "pong");  // the client is still sound
}

TEST(SyncRound, TwoDevicesConvergeThroughTheServer) {
  SyncServer server(TOKEN);
  TestCore a, b;
  a.use_server(server.url(), TOKEN, "PC-A");
  b.use_server(server.url(), TOKEN, "PC-B");

  a.put("note", "n1", {{"text", "bonjour"}});
  a.put("note", "n2", {{"text", "à effacer"}});
  round(a);
  EXPECT_EQ(status_of(a).state, "ok");
  EXPECT_EQ(a.pending(), 0);
  round(b);
  ASSERT_TRUE(b.get("note", "n1"));
  EXPECT_EQ(b.get("note", "n1")->data["text"], "bonjour");
  EXPECT_EQ(b.get("note", "n1")->device, "PC-A");
  EXPECT_EQ(b.pending(), 0);
  EXPECT_EQ(b.events.named("items-changed").back().payload, 2);

  // A deletion travels; concurrent edits settle on the newest updated_at on both sides.
  b.put("note", "n2", {{"text", "à effacer"}}, /*deleted=*/true);
  a.clock.advance(10);
  b.clock.advance(20);
  a.put("note", "n1", {{"text", "version A"}});
  b.put("note", "n1", {{"text", "version B"}});
  round(b);
  round(a);
  round(b);
  for (TestCore* d : {&a, &b}) {
    EXPECT_EQ(d->get("note", "n1")->data["text"], "version B");
    EXPECT_TRUE(d->get("note", "n2")->deleted);
    EXPECT_EQ(d->pending(), 0);
  }
  EXPECT_EQ(a.stored_cursor(), server.cursor());
}

TEST(SyncRound, AReceivedItemWinsWhenNewerOrWhenItDiffersOnAnEqualStamp) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN, "PC-A");
  const std::int64_t t = d.clock.now_ms();
  const Json mine = {{"v", "ici"}};
  struct Case {
    const char* id;
    Json remote;  // the server's copy, kept over the equal one this device sends
  };
  const Case cases[] = {
      {"echo", {{"data", mine}, {"updated_at", t}, {"device", "PC-A"}}},
      {"other-data", {{"data", {{"v", "là-bas"}}}, {"updated_at", t}, {"device", "PC-A"}}},
      {"other-device", {{"data", mine}, {"updated_at", t}, {"device", "PC-B"}}},
      {"no-device", {{"data", mine}, {"updated_at", t}}},
      {"deleted", {{"data", mine}, {"updated_at", t}, {"device", "PC-A"}, {"deleted", true}}},
      {"newer", {{"data", mine}, {"updated_at", t + 1}, {"device", "PC-A"}}},
      {"bare", {{"updated_at", 5}}},
  };
  for (const auto& c : cases) {
    if (std::string(c.id) != "bare") d.put("note", c.id, mine);
    Json remote = c.remote;
    remote["kind"] = "note";
    remote["id"] = c.id;
    server.put(remote);
  }
  // A local row newer than the server's copy, and not dirty: the older copy that comes back stays out.
  const std::string older = "INSERT INTO items VALUES('note','older','{}'," + std::to_string(t + 9) + ",0,'PC-A',0)";
  ASSERT_TRUE(exec_sql(*d.core().db.lock(), older.c_str()).ok());
  server.put({{"kind", "note"}, {"id", "older"}, {"data", "là-bas"}, {"updated_at", t + 8}, {"device", "PC-B"}});

  round(d);
  ASSERT_EQ(status_of(d).state, "ok");
  for (const auto& c : cases) {
    const Json& r = c.remote;
    const Item theirs{"note", c.id, r.value("data", Json()), r["updated_at"], r.value("deleted", false),
                      r.contains("device") ? std::optional<std::string>(r["device"]) : std::nullopt};
    EXPECT_EQ(d.get("note", c.id), theirs) << c.id;
  }
  EXPECT_EQ(d.get("note", "older"), (Item{"note", "older", Json::object(), t + 9, false, "PC-A"}));
  EXPECT_EQ(d.pending(), 0);
  // All but the echo and the older copy.
  EXPECT_EQ(d.events.named("items-changed").back().payload, 6);
}

TEST(SyncRound, ALocalRowThatCannotBeReadCountsAsNone) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  // Rows another program wrote, all stamped later than what comes back.
  ASSERT_TRUE(exec_sql(*d.core().db.lock(),
                       "INSERT INTO items VALUES('note','blob-data',X'00',90,0,NULL,0);"
                       "INSERT INTO items VALUES('note','real-stamp','{}',90.5,0,NULL,0);"
                       "INSERT INTO items VALUES('note','text-deleted','{}',90,'non',NULL,0);"
                       "INSERT INTO items VALUES('note','blob-device','{}',90,0,X'01',0);"
                       "INSERT INTO items VALUES('note','not-json','{oups',90,0,NULL,0);"
                       "INSERT INTO items VALUES('note','newer','{}',90,0,'pc',0);")
                  .ok());
  const char* ids[] = {"blob-data", "real-stamp", "text-deleted", "blob-device", "not-json", "newer"};
  for (const char* id : ids)
    server.put({{"kind", "note"}, {"id", id}, {"data", "reçu"}, {"updated_at", 50}, {"device", "autre"}});
  round(d);
  ASSERT_EQ(status_of(d).state, "ok");
  for (const char* id : {"blob-data", "real-stamp", "text-deleted", "blob-device"})
    EXPECT_EQ(d.get("note", id), (Item{"note", id, "reçu", 50, false, "autre"})) << id;
  // Data that is not JSON still reads as a row (with null data): the newer row stays.
  EXPECT_EQ(d.get("note", "not-json"), (Item{"note", "not-json", nullptr, 90, false, std::nullopt}));
  EXPECT_EQ(d.get("note", "newer")->updated_at, 90);
  EXPECT_EQ(d.events.named("items-changed").back().payload, 4);
}

TEST(SyncRound, ChangeMadeDuringTheExchangeStaysDirtyForTheNextRound) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  d.put("note", "n", {{"v", 1}});
  server.on_sync([&] {
    server.on_sync(nullptr);
    d.clock.advance(5);
    d.put("note", "n", {{"v", 2}});
  });
  round(d);
  EXPECT_EQ(d.pending(), 1);
  EXPECT_EQ(d.get("note", "n")->data["v"], 2);
  round(d);
  EXPECT_EQ(d.pending(), 0);
  EXPECT_EQ(server.item("note", "n")["data"]["v"], 2);
}

TEST(SyncRound, MoreThanABatchTakesTwoRounds) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  for (int i = 0; i < 2001; ++i) d.put("entry", "e" + std::to_string(i), {{"i", i}});
  round(d);
  EXPECT_EQ(Json::parse(server.bodies().at(0))["items"].size(), SYNC_BATCH_MAX);
  EXPECT_EQ(d.pending(), 1) << status_of(d).message;
  round(d);
  EXPECT_EQ(Json::parse(server.bodies().at(1))["items"].size(), 1u);
  EXPECT_EQ(d.pending(), 0);
}

TEST(SyncRound, AReplyFromTheServerSwitchedAwayDuringTheRoundIsDropped) {
  SyncServer old_server(TOKEN), new_server(TOKEN);
  TestCore d;
  d.use_server(old_server.url(), TOKEN);
  for (int i = 0; i < 50; ++i) old_server.put({{"kind", "note"}, {"id", "old" + std::to_string(i)}, {"updated_at", 5}});
  new_server.put({{"kind", "note"}, {"id", "from-new"}, {"data", "là-bas"}, {"updated_at", 7}});
  d.put("note", "mine", {{"v", 1}});
  // The user saves the new address while the old server is still answering.
  old_server.on_sync([&] {
    old_server.on_sync(nullptr);
    Settings next = d.core().settings.copy();
    next.server_url = new_server.url();
    EXPECT_TRUE(save_settings(d.setup.core, next, false).ok);
  });
  round(d);
  EXPECT_EQ(d.stored_cursor(), 0);
  EXPECT_EQ(d.pending(), 1);
  EXPECT_FALSE(d.get("note", "old0"));
  EXPECT_EQ(d.setup.sync_wake->drain(), WakeResult::woken);

  round(d);
  EXPECT_EQ(Json::parse(new_server.bodies().at(0))["cursor"], 0);
  EXPECT_EQ(d.get("note", "from-new")->data, "là-bas");
  EXPECT_EQ(new_server.item("note", "mine")["data"]["v"], 1);
  EXPECT_EQ(d.pending(), 0);
  EXPECT_EQ(d.stored_cursor(), new_server.cursor());
}

TEST(SyncRound, AReplyTheStoreCannotWriteKeepsEverythingForTheNextRound) {
  test::FailingDisk disk;  // before the device, whose store then writes through it
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  server.put({{"kind", "note"}, {"id", "remote"}, {"data", "d'ailleurs"}, {"updated_at", 3}});
  d.put("note", "mine", {{"v", 1}});
  server.on_sync([&] { disk.set_full(true); });
  round(d);
  EXPECT_EQ(status_of(d), (SyncStatus{"error", "Base locale illisible : database or disk is full", 0, 1}));
  EXPECT_EQ(d.pending(), 1);  // the acknowledgement did not hold either
  EXPECT_EQ(d.stored_cursor(), 0);
  EXPECT_FALSE(d.get("note", "remote"));
  EXPECT_TRUE(d.events.named("items-changed").empty());

  server.on_sync(nullptr);
  disk.set_full(false);
  round(d);
  EXPECT_EQ(status_of(d).state, "ok");
  EXPECT_EQ(d.get("note", "remote")->data, "d'ailleurs");
  EXPECT_EQ(d.pending(), 0);
  EXPECT_EQ(d.stored_cursor(), server.cursor());
  EXPECT_EQ(d.events.named("items-changed").size(), 1u);
}

TEST(SyncRound, ThreeDevicesSettleOnOneTextAfterEditsWithEqualStamps) {
  SyncServer server(TOKEN);
  TestCore a, b, c;
  a.use_server(server.url(), TOKEN, "PC-A");
  b.use_server(server.url(), TOKEN, "PC-B");
  c.use_server(server.url(), TOKEN, "PC-C");
  c.clock.advance(2 * 3600 * 1000);  // a clock two hours ahead
  c.put("note", "courses", {{"text", "pain"}});
  for (TestCore* d : {&c, &a, &b}) round(*d);

  // Both edits come before either device sees the other's: the stamp floor gives both S + 1.
  const Item on_a = a.put("note", "courses", {{"text", "pain, lait (A)"}});
  const Item on_b = b.put("note", "courses", {{"text", "pain, oeufs (B)"}});
  ASSERT_EQ(on_a.updated_at, on_b.updated_at);
  for (TestCore* d : {&a, &b, &c, &a, &b}) round(*d);

  for (TestCore* d : {&a, &b, &c}) {
    EXPECT_EQ(d->get("note", "courses"), on_a) << d->get("note", "courses")->device.value_or("");
    EXPECT_EQ(d->pending(), 0);
    EXPECT_EQ(status_of(*d).state, "ok");
  }
}

TEST(SyncRound, AnEditOfAnItemStampedAtTheTopOfTheRangeSettlesOnTheServersCopy) {
  constexpr std::int64_t TOP = std::numeric_limits<std::int64_t>::max();
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  server.put({{"kind", "note"}, {"id", "n"}, {"data", {{"v", "distant"}}}, {"updated_at", TOP}, {"device", "autre"}});
  round(d);
  ASSERT_EQ(d.get("note", "n")->updated_at, TOP);
  // The stamp cannot grow past the top, nor wrap into the past.
  EXPECT_EQ(d.put("note", "n", {{"v", "modifié ici"}}).updated_at, TOP);
  // The server keeps its copy on the equal stamp; this device takes it rather than stay apart.
  ASSERT_TRUE(reset_cursor(*d.core().db.lock()).ok());
  round(d);
  EXPECT_EQ(status_of(d).state, "ok");
  EXPECT_EQ(d.get("note", "n")->data["v"], "distant");
  EXPECT_EQ(d.pending(), 0);
}

TEST(SyncRound, SendsTheTrimmedTokenToTheTrimmedAddressAndKeepsTheCursorText) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server("  " + server.url() + "/base//  ", std::string("  ") + TOKEN + "\t");
  {
    auto db = d.core().db.lock();
    ASSERT_TRUE(set_meta(*db, "cursor", "-17").ok());
  }
  round(d);
  EXPECT_EQ(server.paths().at(0), "/base/api/sync");
  EXPECT_EQ(server.authorizations().at(0), std::string("Bearer ") + TOKEN);
  EXPECT_EQ(Json::parse(server.bodies().at(0))["cursor"], -17);
  for (const char* stored : {"12a", "5 "}) {
    ASSERT_TRUE(set_meta(*d.core().db.lock(), "cursor", stored).ok());
    round(d);
    EXPECT_EQ(Json::parse(server.bodies().back())["cursor"], 0) << stored;
  }
}

TEST(SyncRound, EveryFaultGivesItsStatusAndLosesNothing) {
  struct Case {
    SyncFault fault;
    const char* prefix;
  };
  const Case cases[] = {
      {SyncFault::unauthorized, "Jeton refusé par le serveur"},
      {SyncFault::not_found, "Serveur injoignable ("},
      {SyncFault::server_error, "Serveur injoignable ("},
      {SyncFault::slow, "Serveur injoignable ("},
      {SyncFault::no_content, "Réponse illisible du serveur : "},
      {SyncFault::not_json, "Réponse illisible du serveur : "},
      {SyncFault::trailing_data, "Réponse illisible du serveur : "},
      {SyncFault::fractional_cursor, "Réponse illisible du serveur : "},
      {SyncFault::cut_body, "Réponse illisible du serveur : "},
      {SyncFault::redirect, "Réponse illisible du serveur : "},  // not followed: the token stays with this server
      {SyncFault::deep_nesting, "Réponse illisible du serveur : nesting deeper than 512 levels"},
  };
  SyncServer server(TOKEN);
  server.set_slow_ms(1500);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  server.put({{"kind", "note"}, {"id", "remote"}, {"data", 1}, {"updated_at", 3}});
  ASSERT_TRUE(set_meta(*d.core().db.lock(), "cursor", "0").ok());
  d.put("note", "mine", {{"v", 1}});
  for (const auto& c : cases) {
    server.set_fault(c.fault);
    run_sync_round(d.core(), RoundOptions{500ms, {}});
    const SyncStatus status = status_of(d);
    EXPECT_EQ(status.state, "error") << c.prefix;
    EXPECT_TRUE(status.message.starts_with(c.prefix)) << status.message;
    EXPECT_EQ(status.message.find("json.exception"), std::string::npos) << status.message;
    if (status.message.starts_with("Serveur injoignable (")) {
      EXPECT_TRUE(status.message.ends_with(")"));
      const std::string detail = status.message.substr(21, status.message.size() - 22);
      EXPECT_LE(count_chars(detail), SYNC_ERROR_DETAIL_MAX_CHARS) << status.message;
    }
    EXPECT_EQ(status.pending, 1);
    EXPECT_EQ(d.pending(), 1);
    EXPECT_EQ(d.stored_cursor(), 0);
    EXPECT_FALSE(d.get("note", "remote"));
  }
  EXPECT_EQ(status_of(d).last_ok, 0);
  EXPECT_TRUE(d.events.named("items-changed").empty());
}

TEST(SyncRound, AReplyPastTheCapEndsTheRoundAndLosesNothing) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  d.put("note", "mine", 1);
  for (SyncFault fault : {SyncFault::endless_body, SyncFault::gzip_bomb}) {
    server.set_fault(fault);
    // The cap, not the clock, must end the round: a slow machine takes many seconds to read 64 MiB.
    run_sync_round(d.core(), RoundOptions{std::chrono::hours(1), {}});
    EXPECT_EQ(status_of(d).message, "Réponse illisible du serveur : la réponse dépasse 64 Mio");
    EXPECT_EQ(d.pending(), 1);
    EXPECT_EQ(d.stored_cursor(), 0);
    EXPECT_GT(server.decoded_bytes(), HTTP_BODY_MAX);
  }
  // The bomb really was small on the wire: the cap counts decoded bytes.
  EXPECT_LT(server.streamed_bytes() * 100, server.decoded_bytes());
  server.set_fault(SyncFault::none);
  round(d);
  EXPECT_EQ(status_of(d).state, "ok");
}

TEST(SyncRound, ALongAddressIsCutBeforeTheReason) {
  SyncServer server(TOKEN);
  server.set_fault(SyncFault::server_error);
  TestCore d;
  d.put("note", "n", 1);
  const std::string deep = "/" + std::string(120, 'a');
  const std::string reason = ": HTTP status 500";  // ASCII: one byte a character
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"", "Serveur injoignable (" + server.url() + "/api/sync" + reason + ")"},
      {deep, "Serveur injoignable (" + (server.url() + deep).substr(0, 80 - reason.size() - 1) + "…" + reason + ")"},
  };
  for (const auto& c : cases) {
    d.use_server(server.url() + c.path, TOKEN);
    round(d);
    EXPECT_EQ(status_of(d).message, c.expected);
  }
}

TEST(SyncRound, TheBuiltInAddressNeverShowsInAMessage) {
  SyncServer server(TOKEN);
  DefaultServerOverride use(server.url());
  TestCore d;
  d.use_server("ignored", TOKEN);
  d.core().settings.lock()->server_mode = "default";
  d.put("note", "n", 1);
  const std::string bare = server.url().substr(7);  // without "http://"
  for (SyncFault fault : {SyncFault::server_error, SyncFault::not_found, SyncFault::cut_body}) {
    server.set_fault(fault);
    round(d);
    const std::string message = status_of(d).message;
    EXPECT_EQ(message.find(bare), std::string::npos) << message;
    EXPECT_EQ(d.events.named("sync-status").back().payload["message"], message);
  }
  server.set_fault(SyncFault::server_error);
  round(d);
  EXPECT_NE(status_of(d).message.find("serveur par défaut"), std::string::npos) << status_of(d).message;
  server.set_fault(SyncFault::none);
  round(d);
  EXPECT_EQ(status_of(d).state, "ok");
  EXPECT_EQ(server.sync_requests(), 5);
}

TEST(SyncRound, NoTokenOrNoAddressStaysLocal) {
  SyncServer server(TOKEN);
  TestCore d;
  d.put("note", "n", 1);
  for (auto [url, token] : {std::pair{server.url(), std::string("   ")}, std::pair{std::string(" // "), std::string(TOKEN)}}) {
    d.use_server(url, token);
    round(d);
    EXPECT_EQ(status_of(d), (SyncStatus{"local", "Pas de jeton d'accès : tout reste sur ce PC", 0, 1}));
  }
  EXPECT_EQ(server.sync_requests(), 0);
}

TEST(SyncStatusRules, LastOkMovesOnlyOnSuccessAndEventsComeInOrder) {
  SyncServer server(TOKEN);
  TestCore d;
  EXPECT_EQ(current_sync_status(d.core()), (SyncStatus{"", "", 0, 0}));
  d.put("note", "n", 1);
  EXPECT_EQ(current_sync_status(d.core()).pending, 1);

  d.use_server(server.url(), TOKEN);
  for (int i = 0; i < 3; ++i)
    server.put({{"kind", "entry"}, {"id", std::to_string(i)}, {"data", i}, {"updated_at", 1}});
  d.clock.set(1'000);
  round(d);
  EXPECT_EQ(status_of(d), (SyncStatus{"ok", "Synchronisé", 1'000, 0}));
  const auto all = d.events.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].event, "sync-status");
  EXPECT_EQ(all[1].event, "items-changed");
  EXPECT_EQ(all[1].payload, 3);

  d.clock.set(2'000);
  server.set_fault(SyncFault::server_error);
  round(d);
  EXPECT_EQ(status_of(d).last_ok, 1'000);
  d.use_server(server.url(), "");
  round(d);
  EXPECT_EQ(status_of(d).last_ok, 1'000);
  server.set_fault(SyncFault::none);
  d.use_server(server.url(), TOKEN);
  round(d);
  EXPECT_EQ(status_of(d).last_ok, 2'000);
  EXPECT_EQ(d.events.named("items-changed").size(), 1u);  // nothing new applied since
}

TEST(SyncLoop, WakeUpsCloseTogetherGiveOneRound) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  WorkerTimings timings;
  timings.sync.idle_wait = 60s;
  // A settle window far longer than the three saves take, however loaded the machine.
  timings.sync.settle = 2s;
  timings.reminder.period = 60s;
  auto workers = start_workers(d.setup, timings);
  ASSERT_TRUE(d.events.wait_for("sync-status", 1, 60s));
  for (int i = 0; i < 3; ++i) {
    auto dispatched = save_item(d.core(), "note", std::nullopt, i, false);
    ASSERT_TRUE(dispatched);
  }
  ASSERT_TRUE(d.events.wait_for("sync-status", 2, 60s));
  EXPECT_FALSE(d.events.wait_for("sync-status", 3, 700ms));
  EXPECT_EQ(server.sync_requests(), 2);
  EXPECT_EQ(Json::parse(server.bodies().at(1))["items"].size(), 3u);
}

TEST(SyncLoop, IdleRoundsFollowTheWaitAndAStopEndsTheLoop) {
  SyncServer server(TOKEN);
  TestCore d;
  d.use_server(server.url(), TOKEN);
  WorkerTimings timings;
  timings.sync.idle_wait = 100ms;
  {
    auto workers = start_workers(d.setup, timings);
    ASSERT_TRUE(d.events.wait_for("sync-status", 3, 60s));
  }
  const int after_stop = server.sync_requests();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server.sync_requests(), after_stop);
}

TEST(SyncCommands, SyncStatusCountsAfreshAndSyncNowWakes) {
  TestCore d;
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, d.setup.core);
  std::vector<Answer> answers;
  auto call = [&](const char* cmd) {
    InvokeMessage m;
    m.cmd = cmd;
    m.answer = [&](Answer a) { answers.push_back(a); };
    EXPECT_TRUE(dispatcher.invoke_handler(std::move(m)));
    return answers.back();
  };
  d.put("note", "a", 1);
  EXPECT_EQ(call("sync_status").text, R"({"state":"","message":"","last_ok":0,"pending":1})");
  EXPECT_EQ(call("sync_now").text, "null");
  EXPECT_EQ(d.setup.sync_wake->drain(), WakeResult::woken);
}

TEST(SyncCommands, TestServerAnswersInTheUsersWords) {
  SyncServer server(TOKEN);
  DefaultServerOverride use(server.url());
  struct Case {
    SyncFault fault;
    const char* mode;
    std::string url;
    std::string token;
    std::optional<std::string> ok;
    std::string error;
  };
  const Case cases[] = {
      {SyncFault::none, "default", "", std::string(" ") + TOKEN + " ", "Connexion réussie", ""},
      {SyncFault::none, "custom", " " + server.url() + "// ", TOKEN, "Connexion réussie", ""},
      {SyncFault::none, "custom", " // ", TOKEN, std::nullopt, "Indique l'adresse de ton serveur"},
      {SyncFault::none, "custom", server.url(), "", std::nullopt, "Le serveur répond, mais le jeton est incorrect"},
      {SyncFault::not_found, "custom", server.url(), TOKEN, std::nullopt, "Le serveur a répondu avec l'erreur 404"},
      {SyncFault::server_error, "default", "x", TOKEN, std::nullopt, "Le serveur a répondu avec l'erreur 500"},
      // The round does not follow it either: the test must not answer success.
      {SyncFault::redirect, "default", "", TOKEN, std::nullopt, "Le serveur redirige vers serveur par défaut/moved/api/ping"},
  };
  for (const auto& c : cases) {
    server.set_fault(c.fault);
    auto answer = test_server_connection(c.mode, c.url, c.token);
    if (c.ok) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(*answer, *c.ok);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), c.error);
    }
  }
  server.set_fault(SyncFault::none);
  (void)test_server_connection("custom", server.url(), "");
  // The header goes out as "Bearer "; HTTP servers drop the blank that ends a field value.
  EXPECT_EQ(server.last_ping_authorization(), "Bearer");
}

TEST(SyncCommands, TestServerWhereNothingListens) {
  std::string closed_url;
  {
    SyncServer gone(TOKEN);
    closed_url = gone.url();
  }
  auto answer = test_server_connection("custom", closed_url, TOKEN);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Serveur injoignable : ")) << answer.error();
  DefaultServerOverride use(closed_url);
  auto masked = test_server_connection("default", "", TOKEN);
  ASSERT_FALSE(masked);
  EXPECT_EQ(masked.error().find(closed_url.substr(7)), std::string::npos) << masked.error();
}
