#include "search/search.h"

#include <string.h>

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

std::uint64_t mask_of(const std::u32string& chars) {
  std::uint64_t m = 0;
  for (char32_t c : chars) m |= char_bit(c);
  return m;
}

// A token list with the character mask every matching name must hold.
struct MaskedQuery {
  FoldedQuery query;
  std::uint64_t mask;
  explicit MaskedQuery(std::vector<std::string> tokens) : query(std::move(tokens)), mask(mask_of(query.joined)) {}
  bool may_match(std::uint64_t name_mask) const { return (name_mask & mask) == mask; }
};

// The entries whose folded name holds `token`, in index order: one pass over the buffer of all
// folded names, moving to the next name after each hit.
std::vector<std::uint32_t> entries_holding(const FileIndex& index, std::string_view token) {
  std::vector<std::uint32_t> out;
  const std::string_view folds = index.folds();
  std::size_t pos = 0, e = 0;
  while (pos < folds.size()) {
    const void* hit = memmem(folds.data() + pos, folds.size() - pos, token.data(), token.size());
    if (!hit) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - folds.data());
    while (index.fold_start(e + 1) <= at) ++e;
    const std::size_t next = index.fold_start(e + 1);
    // A token holding a NUL could run across two names; such a hit is none.
    if (at + token.size() < next) {
      out.push_back(static_cast<std::uint32_t>(e));
      pos = next;
    } else {
      pos = at + 1;
    }
  }
  return out;
}

// The best hits so far, best first: score, then mtime, then index order. Entries are offered in
// index order, so a later one never passes an equal earlier one.
class BestHits {
 public:
  using Hit = RankedHit;

  void offer(std::int32_t score, std::uint64_t mtime, std::size_t entry, HitVia via,
             const std::vector<std::uint32_t>& idx) {
    auto beats = [&](const Hit& h) { return score > h.score || (score == h.score && mtime > h.mtime); };
    if (hits_.size() == SEARCH_MAX_HITS && !beats(hits_.back())) return;
    auto at = hits_.begin();
    while (at != hits_.end() && !beats(*at)) ++at;
    hits_.insert(at, Hit{score, mtime, entry, via, idx});
    if (hits_.size() > SEARCH_MAX_HITS) hits_.pop_back();
  }
  const std::vector<Hit>& hits() const { return hits_; }

 private:
  std::vector<Hit> hits_;
};

// Which folders' names match well enough (60 or more) to make folder hits: judged for every
// folder in one pass over their records, where the masks lie side by side.
std::vector<bool> matching_folders(const FileIndex& index, const MaskedQuery& query) {
  std::vector<bool> out(index.dir_count());
  std::vector<std::uint32_t> idx;
  for (FileIndex::DirId d = 0; d < index.dir_count(); ++d) {
    // An empty name has an empty mask. A scattered match scores 40, never enough.
    if (!query.may_match(index.dir_mask(d))) continue;
    const auto score = score_into(query.query, index.dir_fold(d), idx, Rules{true, true, false});
    out[d] = score && *score >= FOLDER_MIN_MATCH;
  }
  return out;
}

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

std::int32_t hit_bonus(EntryKind kind, const std::vector<std::uint32_t>& idx, std::uint64_t mtime, std::uint64_t now) {
  std::int32_t bonus = 0;
  if (kind == EntryKind::app) bonus += !idx.empty() && idx.front() == 0 ? 35 : 15;
  const std::uint64_t age = mtime > now ? 0 : now - mtime;
  if (age < SEARCH_RECENT_SECS) bonus += 3;
  return bonus;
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
  std::vector<MaskedQuery> alternatives;
  for (auto& alt : search_alternatives(tokens)) alternatives.emplace_back(std::move(alt));
  const MaskedQuery q(std::move(tokens));
  const bool scattered_possible = q.query.joined.size() > 3;

  // Only entries holding the first token can match directly; the others can match by their
  // initials or scattered letters only when their masks hold every letter of the query.
  const std::vector<std::uint32_t> holding = entries_holding(index, q.query.tokens.front());
  const std::vector<bool> folder_matches = matching_folders(index, q);
  BestHits best;
  std::vector<std::uint32_t> idx;
  std::size_t next_holding = 0;
  for (std::size_t e = 0; e < index.size(); ++e) {
    const bool holds = next_holding < holding.size() && holding[next_holding] == e;
    next_holding += holds;
    const std::uint64_t mask = index.mask(e);
    std::optional<std::int32_t> score;
    HitVia via = HitVia::name;
    const Rules rules{holds, q.may_match(index.initials_mask(e)), scattered_possible && q.may_match(mask)};
    if (rules.direct || rules.initials || rules.scattered) score = score_into(q.query, index.name_fold(e), idx, rules);
    for (std::size_t a = 0; !score && a < alternatives.size(); ++a)
      if (alternatives[a].may_match(mask) && score_into(alternatives[a].query, index.name_fold(e), idx))
        score = RELATED_SCORE, via = HitVia::related, idx.clear();
    if (!score && index.kind(e) != EntryKind::app && folder_matches[index.dir(e)])
      score = FOLDER_SCORE, via = HitVia::folder, idx.clear();
    if (!score) continue;
    const std::uint64_t mtime = index.mtime(e);
    best.offer(*score + hit_bonus(index.kind(e), idx, mtime, now), mtime, e, via, idx);
  }

  std::vector<SearchHit> out;
  for (const auto& h : best.hits()) out.push_back(make_hit(index, h.entry, h.score, h.idx, h.via, query, home));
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
