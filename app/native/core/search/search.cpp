#include "search/search.h"

#include <string.h>

#include <algorithm>

#include "fold/fold.h"
#include "fold/utf8.h"
#include "search/home_folder.h"
#include "search/path_text.h"
#include "util/text.h"

namespace oskelt {

namespace {

struct Synonyms {
  std::vector<std::string_view> keys;
  std::vector<std::string_view> alternatives;
};

const Synonyms SEARCH_SYNONYMS[] = {
    {{"cv"}, {"curriculum", "resume", "candidature"}},
    {{"photo", "photos"}, {"img", "dsc", "pxl", "image"}},
    {{"impots"}, {"impot", "fiscal", "avis"}},
    {{"facture", "factures"}, {"invoice", "facture"}},
    {{"contrat"}, {"contract", "bail"}},
};

constexpr std::int32_t RELATED_SCORE = 35;
constexpr std::int32_t FOLDER_SCORE = 25;
constexpr std::int32_t FOLDER_MIN_MATCH = 60;

// A token list with what every name it matches must hold, judged from an entry's masks alone:
// the characters of all tokens, the pairs of characters that follow each other within a token,
// and for the initials rule the characters at word starts.
class MaskedQuery {
 public:
  explicit MaskedQuery(std::vector<std::string> tokens) : query(std::move(tokens)) {
    for (char32_t c : query.joined) chars_ |= char_bit(c);
    for (const auto& token : query.tokens) {
      const std::u32string t = utf8_to_u32(token);
      for (std::size_t k = 1; k < t.size(); ++k) pairs_ |= pair_bit(t[k - 1], t[k]);
    }
    scattered_ = query.joined.size() > 3;
  }

  // Every rule needs all the query's characters.
  bool may_match(std::uint64_t chars_mask) const { return holds(chars_mask, chars_); }
  // The rules that may succeed on entry e, once may_match holds for it.
  Rules rules(const FileIndex& index, std::size_t e) const {
    return {holds(index.pairs_mask(e), pairs_), holds(index.initials_mask(e), chars_), scattered_};
  }

  FoldedQuery query;

 private:
  static bool holds(std::uint64_t mask, std::uint64_t wanted) { return (mask & wanted) == wanted; }
  std::uint64_t chars_ = 0, pairs_ = 0;
  bool scattered_ = false;
};

// The best hits so far, best first: score, then mtime, then index order, whatever the order in
// which they are offered.
class BestHits {
 public:
  using Hit = RankedHit;

  // Whether a hit of this score, mtime and entry would be kept.
  bool would_keep(std::int32_t score, std::uint64_t mtime, std::size_t entry) const {
    return hits_.size() < SEARCH_MAX_HITS || beats(score, mtime, entry, hits_.back());
  }
  // Whether a hit of this score could still be kept, whatever its mtime.
  bool may_keep(std::int32_t score) const { return hits_.size() < SEARCH_MAX_HITS || score >= hits_.back().score; }
  void offer(std::int32_t score, std::uint64_t mtime, std::size_t entry, HitVia via,
             const std::vector<std::uint32_t>& idx) {
    if (!would_keep(score, mtime, entry)) return;
    auto at = hits_.begin();
    while (at != hits_.end() && !beats(score, mtime, entry, *at)) ++at;
    hits_.insert(at, Hit{score, mtime, entry, via, idx});
    if (hits_.size() > SEARCH_MAX_HITS) hits_.pop_back();
  }
  const std::vector<Hit>& hits() const { return hits_; }

 private:
  static bool beats(std::int32_t score, std::uint64_t mtime, std::size_t entry, const Hit& h) {
    if (score != h.score) return score > h.score;
    return mtime != h.mtime ? mtime > h.mtime : entry < h.entry;
  }
  std::vector<Hit> hits_;
};

// Whether each folder's name matches well enough (60 or more) to make folder hits, all judged
// the first time one is asked.
class FolderMatches {
 public:
  FolderMatches(const FileIndex& index, const MaskedQuery& query) : index_(index), query_(query) {}

  bool any() {
    judge();
    return any_;
  }
  bool matches(FileIndex::DirId d) { return any() && matching_[d]; }

 private:
  void judge() {
    if (judged_) return;
    judged_ = true;
    matching_.assign(index_.dir_count(), false);
    std::vector<std::uint32_t> idx;
    for (FileIndex::DirId d = 0; d < index_.dir_count(); ++d) {
      // An empty name holds no character. A scattered match scores 40, never enough.
      if (!query_.may_match(index_.dir_mask(d))) continue;
      const auto score = score_into(query_.query, index_.dir_fold(d), idx, Rules{true, true, false});
      matching_[d] = score && *score >= FOLDER_MIN_MATCH;
      any_ |= matching_[d];
    }
  }

  const FileIndex& index_;
  const MaskedQuery& query_;
  bool judged_ = false, any_ = false;
  std::vector<bool> matching_;
};

bool is_recent(std::uint64_t mtime, std::uint64_t now) {
  return (mtime > now ? 0 : now - mtime) < SEARCH_RECENT_SECS;
}

// One search over one index. Every entry's hit is decided by the first rule that succeeds on
// it: its name, a related word, its folder's name. The entries are taken in passes that yield
// the better hits first: a query of one word first streams through all folded names for the
// entries that hold it, its direct hits; then come the entries whose masks allow a name rule,
// then a related word, then those of a matching folder. Once eight hits are kept, an entry whose
// score is bounded below them (by its kind, then its mtime and masks, before its name is read)
// is passed over, and a pass whose best score could not be kept is left out.
class Search {
 public:
  Search(const FileIndex& index, std::vector<std::string> tokens, std::uint64_t now)
      : index_(index), query_(std::move(tokens)), one_word_(query_.query.tokens.size() == 1),
        folders_(index, query_), now_(now) {
    for (auto& alt : search_alternatives(query_.query.tokens)) alternatives_.emplace_back(std::move(alt));
  }

  std::vector<RankedHit> run() {
    if (one_word_) direct_pass(query_.query.tokens.front());
    // Past the direct pass, a word's name rules give at most 60.
    const std::int32_t best_name = one_word_ ? 60 : 110;
    if (best_.may_keep(best_name + 35 + 3))
      each_entry([&](std::size_t e) { return any(name_rules(e)); },
                 [&](std::size_t e) {
                   if (best_.may_keep(best_name + app_bonus(index_.kind(e), true) + 3)) by_name(e, name_rules(e));
                 });
    if (!alternatives_.empty() && best_.may_keep(RELATED_SCORE + 15 + 3))
      each_entry([&](std::size_t e) { return may_be_related(e) && !name_may_match(e); },
                 [&](std::size_t e) { by_related(e); });
    if (best_.may_keep(FOLDER_SCORE + 3) && folders_.any())
      each_entry([&](std::size_t e) { return folders_.matches(index_.dir(e)) && !name_may_match(e) && !may_be_related(e); },
                 [&](std::size_t e) { by_folder(e); });
    return best_.hits();
  }

 private:
  // visit(e) for every entry for which the cheap test(e) holds, in index order. What visiting
  // reads is asked for a few entries ahead, so that the memory's delays overlap.
  template <class Test, class Visit>
  void each_entry(Test test, Visit visit) const {
    constexpr std::size_t kAhead = 16;
    std::size_t batch[kAhead];
    for (std::size_t e = 0; e < index_.size();) {
      std::size_t count = 0;
      for (; e < index_.size() && count < kAhead; ++e)
        if (test(e)) index_.prefetch(e), batch[count++] = e;
      for (std::size_t k = 0; k < count; ++k) visit(batch[k]);
    }
  }


  static bool any(Rules r) { return r.direct || r.initials || r.scattered; }

  bool holds_word(std::size_t e) const { return (holding_[e / 64] >> (e % 64)) & 1; }

  // The name rules that entry e's masks allow, leaving out a one-word query's direct rule (the
  // direct pass has decided those hits).
  Rules name_rules(std::size_t e) const {
    if (!query_.may_match(index_.mask(e)) || (one_word_ && holds_word(e))) return {false, false, false};
    Rules rules = query_.rules(index_, e);
    rules.direct &= !one_word_;
    return rules;
  }
  bool name_may_match(std::size_t e) const { return (one_word_ && holds_word(e)) || any(name_rules(e)); }
  bool may_be_related(std::size_t e) const {
    const std::uint64_t mask = index_.mask(e);
    for (const auto& alt : alternatives_)
      if (alt.may_match(mask) && any(alt.rules(index_, e))) return true;
    return false;
  }

  // The entries holding the one word, in one pass over the buffer of all folded names (moving to
  // the next name after each hit): each is a direct hit, its score read off the place found.
  void direct_pass(std::string_view word) {
    holding_.assign((index_.size() + 63) / 64, 0);
    const std::string_view folds = index_.folds();
    std::size_t pos = 0, e = 0;
    while (pos < folds.size()) {
      const void* hit = memmem(folds.data() + pos, folds.size() - pos, word.data(), word.size());
      if (!hit) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - folds.data());
      e = entry_at(at, e);
      const std::size_t next = index_.fold_start(e + 1);
      // A word holding a NUL could run across two names; such a hit is none.
      if (at + word.size() >= next) {
        pos = at + 1;
        continue;
      }
      holding_[e / 64] |= 1ull << (e % 64);
      pos = next;
      const EntryKind kind = index_.kind(e);
      if (!best_.may_keep(110 + app_bonus(kind, true) + 3)) continue;
      const std::size_t first_byte = at - index_.fold_start(e);
      const std::int32_t score = direct_score(index_.name_fold(e), first_byte);
      if (worth_scoring(e, score + app_bonus(kind, first_byte == 0))) {
        score_into(query_.query, index_.name_fold(e), idx_, Rules{true, false, false});
        keep(e, score, HitVia::name);
      }
    }
  }

  // The entry whose folded name holds byte `at` of the buffer, found from entry `from` on by
  // strides that double, then halve: hits of a rare word lie far apart.
  std::size_t entry_at(std::size_t at, std::size_t from) const {
    std::size_t low = from, step = 1;
    while (low + step < index_.size() && index_.fold_start(low + step) <= at) low += step, step *= 2;
    for (; step > 0; step /= 2)
      if (low + step < index_.size() && index_.fold_start(low + step) <= at) low += step;
    return low;
  }

  // Whether entry e could be kept with at most `score` before the recency bonus; its mtime is
  // read only when the score could be kept whatever it is.
  bool worth_scoring(std::size_t e, std::int32_t score) const {
    if (!best_.may_keep(score + 3)) return false;
    const std::uint64_t mtime = index_.mtime(e);
    return best_.would_keep(score + (is_recent(mtime, now_) ? 3 : 0), mtime, e);
  }

  void by_name(std::size_t e, Rules rules) {
    const EntryKind kind = index_.kind(e);
    // The related words and the folder can only give less than any name rule.
    const std::int32_t most = rules.direct ? 110 : rules.initials ? 60 : 40;
    if (!worth_scoring(e, most + app_bonus(kind, true))) return;
    if (auto score = score_into(query_.query, index_.name_fold(e), idx_, rules)) return keep(e, *score, HitVia::name);
    related_or_folder(e, kind);
  }

  void by_related(std::size_t e) {
    const EntryKind kind = index_.kind(e);
    if (worth_scoring(e, RELATED_SCORE + app_bonus(kind, false))) related_or_folder(e, kind);
  }

  // An entry in a folder whose name matches.
  void by_folder(std::size_t e) {
    if (index_.kind(e) != EntryKind::app && worth_scoring(e, FOLDER_SCORE)) keep(e, FOLDER_SCORE, HitVia::folder);
  }

  void related_or_folder(std::size_t e, EntryKind kind) {
    const std::uint64_t mask = index_.mask(e);
    for (const auto& alt : alternatives_) {
      if (!alt.may_match(mask)) continue;
      const Rules rules = alt.rules(index_, e);
      if (any(rules) && score_into(alt.query, index_.name_fold(e), idx_, rules))
        return keep(e, RELATED_SCORE, HitVia::related);
    }
    if (kind != EntryKind::app && folders_.matches(index_.dir(e))) keep(e, FOLDER_SCORE, HitVia::folder);
  }

  void keep(std::size_t e, std::int32_t score, HitVia via) {
    if (via != HitVia::name) idx_.clear();
    const std::uint64_t mtime = index_.mtime(e);
    best_.offer(score + hit_bonus(index_.kind(e), idx_, mtime, now_), mtime, e, via, idx_);
  }

  const FileIndex& index_;
  const MaskedQuery query_;
  const bool one_word_;
  std::vector<MaskedQuery> alternatives_;
  FolderMatches folders_;
  const std::uint64_t now_;
  BestHits best_;
  std::vector<std::uint32_t> idx_;
  std::vector<std::uint64_t> holding_;  // one bit per entry: it holds the one word
};

std::string_view parent_text(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The parent folder's components joined by " › ", those of the home folder left out. Only "/"
// separates components here; a backslash is a character of a name.
std::string hit_location(std::string_view path, EntryKind kind, std::string_view home) {
  if (kind == EntryKind::app) return "Application";
  std::string_view parent = parent_text(path);
  // Cut the home folder only where a whole component ends, so /home/ann2 stays as it is for
  // the home /home/ann.
  if (!home.empty() && parent.starts_with(home) &&
      (parent.size() == home.size() || home.back() == '/' || parent[home.size()] == '/'))
    parent.remove_prefix(home.size());
  std::string out;
  for (std::size_t i = 0; i < parent.size();) {
    const std::size_t end = std::min(parent.find('/', i), parent.size());
    if (end > i) out.append(out.empty() ? "" : " \u203A ").append(parent.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::string>> search_alternatives(const std::vector<std::string>& tokens) {
  std::string joined;
  for (const auto& t : tokens) joined += (joined.empty() ? "" : " ") + t;
  for (const auto& row : SEARCH_SYNONYMS)
    for (auto key : row.keys)
      if (joined == key) {
        std::vector<std::vector<std::string>> out;
        for (auto word : row.alternatives) out.push_back(query_tokens(word));
        return out;
      }
  return {};
}

std::int32_t app_bonus(EntryKind kind, bool first_at_start) {
  return kind != EntryKind::app ? 0 : first_at_start ? 35 : 15;
}

std::int32_t hit_bonus(EntryKind kind, const std::vector<std::uint32_t>& idx, std::uint64_t mtime, std::uint64_t now) {
  return app_bonus(kind, !idx.empty() && idx.front() == 0) + (is_recent(mtime, now) ? 3 : 0);
}

SearchHit make_hit(const FileIndex& index, std::size_t entry, std::int32_t score, std::vector<std::uint32_t> idx,
                   HitVia via, std::string_view query, std::string_view home) {
  const std::string path = index.path(entry);
  SearchHit hit{std::string(index.name(entry)), path_text(path), "", index.kind(entry), score, std::move(idx),
                std::nullopt, index.mtime(entry)};
  hit.location = hit_location(lossy_text(path), hit.kind, home);
  if (via == HitVia::related) hit.related = "lié à « " + trim_unicode_space(query) + " »";
  if (via == HitVia::folder) hit.related = "dans « " + std::string(index.folder(entry)) + " »";
  return hit;
}

std::vector<SearchHit> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home) {
  auto tokens = query_tokens(query);
  if (tokens.empty()) return {};
  std::vector<SearchHit> out;
  for (const auto& h : Search(index, std::move(tokens), now).run())
    out.push_back(make_hit(index, h.entry, h.score, h.idx, h.via, query, home));
  return out;
}

std::vector<SearchHit> search_files(Core& core, std::string_view query) {
  if (query_tokens(query).empty()) return {};
  const std::uint64_t now = static_cast<std::uint64_t>(core.fx.clock->now_ms() / 1000);
  const std::string home = home_folder().value_or("");
  auto index = core.index.read();
  return search_index(*index, query, now, home);
}

nlohmann::ordered_json hits_to_json(const std::vector<SearchHit>& hits) {
  static constexpr const char* kinds[] = {"file", "folder", "app"};
  auto out = nlohmann::ordered_json::array();
  for (const auto& h : hits) {
    nlohmann::ordered_json j;
    j["name"] = h.name;
    j["path"] = h.path;
    j["location"] = h.location;
    j["kind"] = kinds[static_cast<int>(h.kind)];
    j["score"] = h.score;
    j["idx"] = h.idx;
    j["related"] = h.related ? nlohmann::ordered_json(*h.related) : nlohmann::ordered_json();
    j["mtime"] = h.mtime;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace oskelt
