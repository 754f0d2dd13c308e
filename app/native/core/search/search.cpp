#include "search/search.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "fold/fold.h"
#include "search/entry_bits.h"
#include "search/folder_matches.h"
#include "search/home_folder.h"
#include "search/masked_query.h"

namespace oskelt {

namespace {

// Slices per thread of a search on several: a few, so that the threads that start first take
// the share of those that start late.
constexpr unsigned SLICES_PER_THREAD = 4;

// Entries [first, end) of the index; first is a multiple of 64, so that a slice's entries fill
// whole words of entry bits.
struct Slice {
  std::size_t first, end;
};

// What the slices of one search share, made once: the query with its masks, the related words'
// token lists, the folders whose name matches, the slices themselves, and the first two groups
// of entries (the applications and the others that count as new, newest first) with their bits.
// Each slice sets only its own words of the direct pass's bits.
struct SharedSearch {
  SharedSearch(const FileIndex& index, std::vector<std::string> tokens, std::uint64_t now, std::size_t slices)
      : query(std::move(tokens)), folders(index, query) {
    for (auto& alt : search_alternatives(query.query.tokens)) {
      alternatives.emplace_back(std::move(alt));
      alternatives_chars &= alternatives.back().chars();
    }
    const std::size_t blocks = std::max<std::size_t>((index.size() + 63) / 64, 1);
    slice_entries = (blocks + slices - 1) / slices * 64;
    recent.resize((index.size() + slice_entries - 1) / slice_entries);
    recent_bits = EntryBits(index.size());
    const auto newest = index.newest_first();
    const auto end = std::partition_point(newest.begin(), newest.end(),
                                          [&](std::uint32_t e) { return is_recent(index.mtime(e), now); });
    for (auto e = newest.begin(); e != end; ++e) recent[*e / slice_entries].push_back(*e), recent_bits.set(*e);
    not_rest = recent_bits;
    for (const std::uint32_t e : index.apps()) not_rest.set(e);
    if (!query.only_char().empty()) decided = EntryBits(index.size());
  }

  std::size_t slice_count() const { return recent.size(); }
  Slice slice(std::size_t k, std::size_t entries) const {
    return {k * slice_entries, std::min(entries, (k + 1) * slice_entries)};
  }

  const MaskedQuery query;
  std::vector<MaskedQuery> alternatives;
  std::uint64_t alternatives_chars = ~0ull;  // the characters every alternative holds
  FolderMatches folders;
  std::size_t slice_entries;
  std::vector<std::vector<std::uint32_t>> recent;  // each slice's entries (not applications) that count as new
  EntryBits recent_bits;                           // the same, all slices
  EntryBits not_rest;                              // the entries of the first two groups
  // One bit per entry the direct pass has decided, a direct hit; empty without that pass.
  EntryBits decided;
};

// The entries a name rule may match, for the pass over the rest (neither applications nor new):
// once a hit by initials (60, no bonus there) could no longer be kept, only the direct rule
// could give one, and the scan passes over the names whose pairs lack the query's unread.
struct NameScan {
  CharScan chars;
  std::uint64_t pairs;
  const BestHits& best;

  bool holds(std::size_t e) const { return chars.holds(e); }
  std::uint64_t block(std::size_t b) const { return best.may_keep(60) ? chars.block(b) : chars.direct_block(b, pairs); }
};

// One search over one slice of an index: the best hits among its entries. Every entry's hit is
// decided by the first rule that succeeds on it: its name, a related word, its folder's name.
// The entries are taken in passes that yield the better hits first: the entries whose masks
// allow a name rule (for a query of one character, typed once or more, a pass that streams
// through all folded names for its direct hits instead), then a related word, then those of a
// matching folder, each pass taking applications first, then new entries, then the rest. Once
// eight hits are kept, an entry whose score is bounded below them (by its kind, then its age and
// masks, before its name is read) is passed over, and a group or pass whose best score could not
// be kept is left out.
class Search {
 public:
  Search(const FileIndex& index, SharedSearch& shared, std::size_t slice, std::uint64_t now, const GivenUp& given_up)
      : index_(index),
        query_(shared.query),
        alternatives_(shared.alternatives),
        alternatives_chars_(shared.alternatives_chars),
        folders_(shared.folders),
        slice_(shared.slice(slice, index.size())),
        recent_(shared.recent[slice]),
        recent_bits_(shared.recent_bits),
        not_rest_(shared.not_rest),
        decided_(shared.decided),
        now_(now),
        given_up_(given_up) {}

  // Nothing once given up.
  std::optional<std::vector<RankedHit>> run() {
    find_groups();
    // Most names hold a given character, and every one that does is a direct hit: reading the
    // names in order beats reading them where the masks point. Any other name rule needs more
    // characters.
    if (!query_.only_char().empty())
      direct_pass(query_.only_char());
    else
      each_candidate(
          NameScan{CharScan{index_, query_.scan_chars(), query_.counts()}, query_.pairs(), best_}, 110, 145,
          [&](std::size_t e) { return best_.may_keep(110 + app_bonus(index_.kind(e), true) + 3) && worth_naming(e); },
          [&](std::size_t e) { by_name(e, name_rules(e)); });
    if (gave_up()) return std::nullopt;
    if (!alternatives_.empty())
      each_candidate(
          CharScan{index_, alternatives_chars_}, RELATED_SCORE, RELATED_SCORE + 15,
          [&](std::size_t e) {
            return best_.may_keep(RELATED_SCORE + app_bonus(index_.kind(e), false) + 3) && may_be_related(e) &&
                   !name_may_match(e);
          },
          [&](std::size_t e) { by_related(e); });
    // Applications have no folder.
    if (!gave_up() && best_.may_keep(FOLDER_SCORE + 3) && folders_.any())
      each_candidate(
          BitScan{folders_.entries()}, FOLDER_SCORE, -1,
          [&](std::size_t e) { return !name_may_match(e) && !may_be_related(e); },
          [&](std::size_t e) { by_folder(e); });
    if (gave_up()) return std::nullopt;
    return best_.hits();
  }

 private:
  static constexpr std::size_t NONE = ~std::size_t{0};

  // visit(e) for every entry that `scan` holds and for which test(e) holds, in three groups
  // that rank best first: the applications (whose scores reach `app_most` + 3), the other
  // entries changed recently (`most` + 3), then the rest (`most`). A group is left out whole
  // when its best could not be kept.
  template <class Scan, class Test, class Visit>
  void each_candidate(const Scan& scan, std::int32_t most, std::int32_t app_most, Test test, Visit visit) {
    auto holds = [&](std::size_t e) { return scan.holds(e); };
    if (best_.may_keep(app_most + 3)) in_batches(list_source(apps_, holds), test, visit);
    if (best_.may_keep(most + 3)) in_batches(list_source(recent_, holds), test, visit);
    if (!best_.may_keep(most)) return;
    std::size_t block = slice_.first / 64;
    std::uint64_t pending = 0;
    in_batches(
        [&]() -> std::size_t {
          while (pending == 0) {
            if (block * 64 >= slice_.end) return NONE;
            pending = scan.block(block) & ~not_rest_.word(block);
            ++block;
          }
          const std::size_t e = (block - 1) * 64 + static_cast<std::size_t>(__builtin_ctzll(pending));
          pending &= pending - 1;
          return e;
        },
        test, visit);
  }

  template <class Holds>
  static auto list_source(std::span<const std::uint32_t> list, Holds& holds) {
    return [list, &holds, k = std::size_t{0}]() mutable -> std::size_t {
      while (k < list.size())
        if (const std::size_t e = list[k++]; holds(e)) return e;
      return NONE;
    };
  }

  // visit(e) for each entry next() yields (until NONE) that passes test(e). Entries flow in
  // batches through three steps, so that the memory's delays overlap instead of adding up: a
  // batch is gathered and its masks asked for; one batch later it is tested and the names of
  // those that pass asked for; one batch later again they are visited. Testing ahead of the
  // visits is safe: a test only gets stricter as hits are kept, and a visit judges again.
  template <class Next, class Test, class Visit>
  void in_batches(Next next, Test test, Visit visit) {
    constexpr std::size_t BATCH = 16;
    std::size_t batches[2][BATCH], counts[2] = {0, 0}, passed[2][BATCH], passing[2] = {0, 0};
    auto gather = [&](int b) {
      counts[b] = 0;
      for (std::size_t e; counts[b] < BATCH && (e = next()) != NONE;) index_.prefetch(e), batches[b][counts[b]++] = e;
    };
    gather(0);
    for (int b = 0; (counts[b] > 0 || passing[b ^ 1] > 0) && !gave_up(); b ^= 1) {
      gather(b ^ 1);
      passing[b] = 0;
      for (std::size_t k = 0; k < counts[b]; ++k)
        if (const std::size_t e = batches[b][k]; test(e)) index_.prefetch_name(e), passed[b][passing[b]++] = e;
      for (std::size_t k = 0; k < passing[b ^ 1]; ++k) visit(passed[b ^ 1][k]);
      passing[b ^ 1] = 0;
    }
  }

  // The slice's applications, the first group.
  void find_groups() {
    const auto& apps = index_.apps();
    apps_ = {std::lower_bound(apps.begin(), apps.end(), slice_.first),
             std::lower_bound(apps.begin(), apps.end(), slice_.end)};
  }
  bool is_recent_entry(std::size_t e) const { return recent_bits_.test(e); }

  // Whether the answer is no longer wanted; once it is, every pass ends at its next look.
  bool gave_up() {
    if (!gave_up_ && given_up_ && given_up_()) gave_up_ = true;
    return gave_up_;
  }

  // The name rules that entry e's masks allow (its characters hold the query's).
  Rules name_rules(std::size_t e) const { return query_.rules(index_.masks(e)); }
  // Whether a name rule may apply to entry e, judged by its masks; past a direct pass, only
  // the entries it has decided.
  bool name_may_match(std::size_t e) const {
    if (!decided_.empty()) return decided_.test(e);
    return query_.may_match(index_.mask(e)) && any_rule(name_rules(e));
  }
  bool may_be_related(std::size_t e) const {
    const std::uint64_t chars = index_.mask(e);
    for (const auto& alt : alternatives_)
      if (alt.may_match(chars) && any_rule(alt.rules(index_.masks(e)))) return true;
    return false;
  }

  // The entries holding the one character, in one pass over the slice's folded names (moving to
  // the next name after each hit): each is a direct hit, its score read off the place found.
  void direct_pass(std::string_view word) {
    const std::string_view folds = index_.folds();
    const std::size_t end = index_.fold_start(slice_.end);
    std::size_t pos = index_.fold_start(slice_.first), e = slice_.first;
    for (unsigned hits = 0; pos < end && (++hits % 256 != 0 || !gave_up());) {
      const void* found = memmem(folds.data() + pos, end - pos, word.data(), word.size());
      if (!found) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - folds.data());
      e = entry_at(at, e);
      const std::size_t next = index_.fold_start(e + 1);
      // The character may be the NUL that ends each name; such a hit is none.
      if (at + word.size() >= next) {
        pos = at + 1;
        continue;
      }
      pos = next;
      decided_.set(e);
      // In an ASCII name the place in bytes is the place in characters: 110 - place bounds the
      // score without counting them.
      const EntryKind kind = index_.kind(e);
      const std::size_t first_byte = at - index_.fold_start(e);
      const std::int32_t place = index_.ascii(e) ? static_cast<std::int32_t>(std::min<std::size_t>(first_byte, 60)) : 0;
      if (!best_.may_keep(110 - place + app_bonus(kind, first_byte == 0) + 3)) continue;
      const std::string_view name = index_.name_fold(e);
      const std::int32_t score = direct_score(name, first_byte);
      if (!may_score(e, score + app_bonus(kind, first_byte == 0))) continue;
      score_into(query_.query, name, idx_, Rules{true, false, false});
      keep(e, score, HitVia::name);
    }
  }

  // The entry whose folded name holds byte `at` of the buffer, found from entry `from` on by
  // strides that double, then halve: hits of a rare character lie far apart.
  std::size_t entry_at(std::size_t at, std::size_t from) const {
    std::size_t low = from, step = 1;
    while (low + step < index_.size() && index_.fold_start(low + step) <= at) low += step, step *= 2;
    for (; step > 0; step /= 2)
      if (low + step < index_.size() && index_.fold_start(low + step) <= at) low += step;
    return low;
  }

  // Whether entry e could be kept with at most `score` before the recency bonus. Whether an
  // entry other than an application is new is known without its mtime, which is read only when
  // that most ties with the last hit kept: then the age decides, and most entries of a pass
  // that yields many equal hits (scattered letters, a folder) are passed over unread.
  bool may_score(std::size_t e, std::int32_t score) {
    if (!best_.may_keep(score + 3)) return false;
    if (!best_.full()) return true;
    const bool app = index_.kind(e) == EntryKind::app;
    const std::int32_t most = score + ((app ? is_recent(index_.mtime(e), now_) : is_recent_entry(e)) ? 3 : 0);
    if (!best_.may_keep(most)) return false;
    return best_.surely_keeps(most) || best_.would_keep(most, index_.mtime(e), e);
  }

  // The most the name rules allowed by their masks could give entry e, before the recency bonus.
  std::int32_t name_most(std::size_t e, Rules rules) const {
    return (rules.direct ? 110 : rules.initials ? 60 : 40) + app_bonus(index_.kind(e), true);
  }
  // Whether entry e is worth its name: a name rule may apply and give it enough to be kept. The
  // related words and the folder can only give less than any name rule.
  bool worth_naming(std::size_t e) {
    const Rules rules = name_rules(e);
    return any_rule(rules) && (!best_.full() || may_score(e, name_most(e, rules)));
  }

  void by_name(std::size_t e, Rules rules) {
    if (!may_score(e, name_most(e, rules))) return;
    const std::string_view name = index_.name_fold(e);
    if ((rules.initials || rules.scattered) && !query_.enough_letters(name)) rules.initials = rules.scattered = false;
    if (any_rule(rules))
      if (auto score = score_into(query_.query, name, idx_, rules)) return keep(e, *score, HitVia::name);
    related_or_folder(e, index_.kind(e));
  }

  void by_related(std::size_t e) { related_or_folder(e, index_.kind(e)); }

  // An entry in a folder whose name matches.
  void by_folder(std::size_t e) {
    if (index_.kind(e) != EntryKind::app) keep(e, FOLDER_SCORE, HitVia::folder);
  }

  void related_or_folder(std::size_t e, EntryKind kind) {
    const std::uint64_t chars = index_.mask(e);
    if (best_.may_keep(RELATED_SCORE + app_bonus(kind, false) + 3))
      for (const auto& alt : alternatives_) {
        if (!alt.may_match(chars)) continue;
        const Rules rules = alt.rules(index_.masks(e));
        if (any_rule(rules) && score_into(alt.query, index_.name_fold(e), idx_, rules))
          return keep(e, RELATED_SCORE, HitVia::related);
      }
    if (kind != EntryKind::app && best_.may_keep(FOLDER_SCORE + 3) && folders_.any() && folders_.matches(index_.dir(e)))
      keep(e, FOLDER_SCORE, HitVia::folder);
  }

  void keep(std::size_t e, std::int32_t score, HitVia via) {
    if (via != HitVia::name) idx_.clear();
    const EntryKind kind = index_.kind(e);
    if (!may_score(e, score + app_bonus(kind, !idx_.empty() && idx_.front() == 0))) return;
    const std::uint64_t mtime = index_.mtime(e);
    best_.offer(score + hit_bonus(kind, idx_, mtime, now_), mtime, e, via, idx_);
  }

  const FileIndex& index_;
  const MaskedQuery& query_;
  const std::vector<MaskedQuery>& alternatives_;
  const std::uint64_t alternatives_chars_;
  FolderMatches& folders_;
  const Slice slice_;
  const std::vector<std::uint32_t>& recent_;  // the slice's entries (not applications) that count as new
  const EntryBits& recent_bits_;
  const EntryBits& not_rest_;
  EntryBits& decided_;
  const std::uint64_t now_;
  const GivenUp& given_up_;
  bool gave_up_ = false;
  BestHits best_;
  std::vector<std::uint32_t> idx_;
  std::span<const std::uint32_t> apps_;  // the slice's applications
};

// The slices of one search not yet taken, and how many are done: shared with the threads that
// help, which on a busy machine may start only once the search is over and then find none left
// to take. A helper touches the search only through a slice it took, while the search waits.
struct SliceQueue {
  explicit SliceQueue(std::size_t count) : count(count) {}

  // Runs the slices left, one at a time, until none is.
  void help(const std::function<void(std::size_t)>* run) {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) {
      (*run)(k);
      const std::lock_guard lock(mutex);
      if (++done == count) all_done.notify_all();
    }
  }
  void wait() {
    std::unique_lock lock(mutex);
    all_done.wait(lock, [&] { return done == count; });
  }

  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable all_done;
  std::size_t done = 0;
};

// The best hits of every slice, merged in the one order of ranking: the same hits whatever the
// slices. With more than one thread, the index is cut in a few slices per thread, taken in turn
// by the calling thread and by helpers started for this search, so that a helper that starts
// late costs nothing. Nothing once given up.
std::optional<std::vector<RankedHit>> search_slices(const FileIndex& index, std::vector<std::string> tokens,
                                                    std::uint64_t now, const GivenUp& given_up, unsigned threads) {
  SharedSearch shared(index, std::move(tokens), now, threads > 1 ? threads * SLICES_PER_THREAD : 1);
  std::vector<std::optional<std::vector<RankedHit>>> found(shared.slice_count());
  const std::function<void(std::size_t)> run = [&](std::size_t k) {
    found[k] = Search(index, shared, k, now, given_up).run();
  };
  const auto queue = std::make_shared<SliceQueue>(found.size());
  for (unsigned t = 1; t < threads && t < found.size(); ++t) {
    try {
      std::thread([queue, run = &run] { queue->help(run); }).detach();
    } catch (const std::system_error&) {  // no thread to be had: fewer hands
      break;
    }
  }
  queue->help(&run);
  queue->wait();
  BestHits best;
  for (const auto& hits : found) {
    if (!hits) return std::nullopt;
    for (const auto& h : *hits) best.offer(h.score, h.mtime, h.entry, h.via, h.idx);
  }
  return best.hits();
}

}  // namespace

unsigned search_threads(std::size_t entries) {
  const unsigned most = std::min(SEARCH_MAX_THREADS, std::max(1u, std::thread::hardware_concurrency()));
  return static_cast<unsigned>(std::clamp<std::size_t>(entries / SEARCH_SLICE_ENTRIES, 1, most));
}

std::optional<std::vector<SearchHit>> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                                   std::string_view home, const GivenUp& given_up, unsigned threads) {
  auto tokens = query_tokens(query);
  if (tokens.empty()) return std::vector<SearchHit>{};
  const auto hits = search_slices(index, std::move(tokens), now, given_up, threads);
  if (!hits) return std::nullopt;
  std::vector<SearchHit> out;
  for (const auto& h : *hits) out.push_back(make_hit(index, h.entry, h.score, h.idx, h.via, query, home));
  return out;
}

std::vector<SearchHit> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home, unsigned threads) {
  return *search_index(index, query, now, home, GivenUp{}, threads);
}

std::optional<std::vector<SearchHit>> search_files(Core& core, std::string_view query, const GivenUp& given_up) {
  if (query_tokens(query).empty()) return std::vector<SearchHit>{};
  const std::uint64_t now = static_cast<std::uint64_t>(core.fx.clock->now_ms() / 1000);
  const std::string home = home_folder().value_or("");
  auto index = core.index.read();
  return search_index(*index, query, now, home, given_up, search_threads(index->size()));
}

}  // namespace oskelt
