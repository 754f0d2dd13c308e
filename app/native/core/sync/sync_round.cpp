#include "sync/sync_round.h"

#include "state/core.h"
#include "state/sync_status.h"
#include "sync/http_client.h"
#include "sync/server_address.h"
#include "sync/sync_store.h"
#include "util/text.h"

namespace oskelt {

namespace {

constexpr const char* NO_TOKEN = "Pas de jeton d'accès : tout reste sur ce PC";

std::string first_chars(std::string_view text, std::size_t count) {
  std::u32string wide = utf8_to_u32(text);
  if (wide.size() > count) wide.resize(count);
  return u32_to_utf8(wide);
}

// The forms in which a failure text may name the server: the whole address, its authority,
// its host alone (as the HTTP client names it when it cannot connect).
std::vector<std::string> address_forms(std::string_view url) {
  std::vector<std::string> forms{std::string(url)};
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return forms;
  std::string_view authority = url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  forms.emplace_back(authority);
  std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  if (host.starts_with('[')) host = host.substr(1, host.find(']') - 1);
  else host = host.substr(0, host.find(':'));
  forms.emplace_back(host);
  return forms;
}

// At most SYNC_ERROR_DETAIL_MAX_CHARS characters: a long address is shortened first ("…" marks
// the cut), so that the reason after it stays whole.
std::string unreachable(std::string_view description, std::string_view url) {
  std::string text = mask_default_server(description);
  for (const auto& form : address_forms(url)) {
    const std::size_t length = count_chars(text), max = SYNC_ERROR_DETAIL_MAX_CHARS;
    if (length <= max) break;
    const std::string named = mask_default_server(form);
    const std::size_t at = named.empty() ? std::string::npos : text.find(named);
    if (at == std::string::npos) continue;
    const std::size_t excess = length - max + 1;  // the "…" takes one character
    const std::size_t keep = count_chars(named) > excess ? count_chars(named) - excess : 0;
    text.replace(at, named.size(), first_chars(named, keep) + "…");
  }
  return "Serveur injoignable (" + first_chars(text, SYNC_ERROR_DETAIL_MAX_CHARS) + ")";
}

std::string unreadable(std::string_view description) {
  return "Réponse illisible du serveur : " + mask_default_server(description);
}

// The two halves that run under the `db` lock, each taking it once.
struct OutgoingBatch {
  std::vector<Item> items;
  std::int64_t cursor = 0;
  std::uint64_t cursor_resets = 0;  // Store::cursor_resets when the round began
};

Result<OutgoingBatch> collect_outgoing(Core& core, std::uint64_t cursor_resets) {
  auto db = core.db.lock();
  auto items = select_dirty_items(*db);
  if (!items) return Error{items.error()};
  auto cursor = read_cursor(*db);
  if (!cursor) return Error{cursor.error()};
  return OutgoingBatch{std::move(*items), *cursor, cursor_resets};
}

struct Settled {
  bool dropped = false;  // the cursor was reset since the round began: nothing was kept
  std::int64_t applied = 0;
};

// In one transaction: acknowledges the sent items, applies the reply's items and stores its
// cursor. A failure keeps none of it and answers the store's text.
Result<Settled> settle_reply(Core& core, const OutgoingBatch& sent, const SyncResp& reply) {
  auto db = core.db.lock();
  if (db->cursor_resets() != sent.cursor_resets) return Settled{true, 0};
  Transaction transaction(*db);
  if (auto begun = transaction.begin(); !begun) return Error{begun.error()};
  if (auto acked = acknowledge_items(*db, sent.items); !acked) return Error{acked.error()};
  auto applied = apply_remote_items(*db, reply.items);
  if (!applied) return Error{applied.error()};
  if (auto stored = write_cursor(*db, reply.cursor); !stored) return Error{stored.error()};
  if (auto committed = transaction.commit(); !committed) return Error{committed.error()};
  return Settled{false, *applied};
}

}  // namespace

void run_sync_round(Core& core, const RoundOptions& options) {
  // Read before the settings: a save that switches the server after this point counts a
  // reset after it too, so the reply of the old server cannot settle.
  const std::uint64_t resets = core.db.lock()->cursor_resets();
  const Settings settings = core.settings.copy();
  const std::string url = effective_server_url(settings);
  const std::string token = trim_unicode_space(settings.token);
  if (url.empty() || token.empty()) return set_sync_status(core, "local", NO_TOKEN);

  auto batch = collect_outgoing(core, resets);
  if (!batch) return set_sync_status(core, "error", STORE_UNREADABLE + batch.error());

  HttpRequest request;
  request.method = "POST";
  request.url = url + "/api/sync";
  request.headers = {"Authorization: Bearer " + token, "Content-Type: application/json"};
  request.body = sync_request_body(batch->cursor, settings.device_name, batch->items);
  request.limit = options.limit;
  request.cancel = options.cancel;
  const HttpResponse response = http_exchange(request);

  if (response.status == 401) return set_sync_status(core, "error", "Jeton refusé par le serveur");
  if (response.status >= 400)
    return set_sync_status(core, "error",
                           unreachable(request.url + ": HTTP status " + std::to_string(response.status), request.url));
  // No status line: the exchange itself failed. With one, the failure came while reading the body.
  if (response.failure && response.status == 0)
    return set_sync_status(core, "error", unreachable(*response.failure, request.url));
  if (response.failure) return set_sync_status(core, "error", unreadable(*response.failure));

  const auto reply = parse_sync_resp(response.body);
  if (!reply) return set_sync_status(core, "error", unreadable(reply.error()));

  const auto settled = settle_reply(core, *batch, *reply);
  if (!settled) return set_sync_status(core, "error", STORE_UNREADABLE + settled.error());
  // The server changed during the exchange: the next round talks to the new one at once.
  if (settled->dropped) return wake_sync(core);
  set_sync_status(core, "ok", "Synchronisé");
  if (settled->applied > 0 && core.fx.events) core.fx.events->emit_event("items-changed", settled->applied);
}

}  // namespace oskelt
