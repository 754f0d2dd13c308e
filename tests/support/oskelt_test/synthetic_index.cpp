#include "oskelt_test/synthetic_index.h"

#include "util/text.h"

namespace oskelt::test {

namespace {

const char* const WORDS[] = {
    "rapport", "facture", "Factures", "photo", "IMG", "DSC", "PXL", "vacances", "été", "projet", "budget",
    "Impôts", "contrat", "CV", "lettre", "scan", "notes", "réunion", "Présentation", "final", "v2", "copie",
    "2023", "2024", "mars", "école", "Noël", "Œuvre", "devis", "relevé", "banque", "avis", "bail", "invoice",
    "resume", "Curriculum", "candidature", "image", "Musique", "album", "track", "README", "main", "config",
    "test", "données", "export", "backup", "plan", "maison", "voiture", "assurance", "santé", "médecin",
    "Straße", "garçon", "über", "naïve", "Ångström", "São", "Kraków", "İstanbul", "ΣΟΦΙΑ", "日本語"};
const char* const SEPARATORS[] = {" ", " ", "_", "-", ".", "", " - ", "(", ") "};
const char* const EXTENSIONS[] = {".pdf", ".jpg", ".JPG", ".docx", ".txt", ".png", ".mp3", ".xlsx", ".odt", ".cpp", ""};

template <class T, std::size_t N>
const T& pick(const T (&items)[N], std::mt19937& random) {
  return items[random() % N];
}

}  // namespace

std::string synthetic_name(std::mt19937& random, bool with_extension) {
  std::string name = pick(WORDS, random);
  for (unsigned words = 1 + random() % 3; words > 1; --words) name += std::string(pick(SEPARATORS, random)) + pick(WORDS, random);
  if (random() % 3 == 0) name += " " + std::to_string(random() % 1000);
  if (with_extension) name += pick(EXTENSIONS, random);
  return name;
}

FileIndex synthetic_index(std::size_t entries, std::uint32_t seed) {
  std::mt19937 random(seed);
  FileIndex index;
  struct Dir {
    FileIndex::DirId id;
    std::string path;
  };
  std::vector<Dir> dirs;
  for (const char* root : {"Documents", "Bureau", "Images", "Téléchargements", "Musique"})
    dirs.push_back({index.add_dir(std::string(SYNTHETIC_HOME) + "/" + root, root), std::string(SYNTHETIC_HOME) + "/" + root});
  dirs.push_back({index.add_dir("/mnt/Projets", "Projets"), "/mnt/Projets"});
  while (index.size() < entries) {
    const Dir& dir = dirs[random() % dirs.size()];
    const std::uint64_t mtime = SYNTHETIC_NOW - random() % (4 * 365 * 86400ull) + 86400;
    const unsigned roll = random() % 100;
    if (roll < 3) {
      const std::string name = synthetic_name(random, false);
      index.add(FileIndex::NO_DIR, name, "shell:AppsFolder\\org.app" + std::to_string(index.size()), 0, EntryKind::app);
    } else if (roll < 13) {
      const std::string name = synthetic_name(random, false);
      index.add(dir.id, name, name, mtime, EntryKind::folder);
      const std::string path = dir.path + "/" + name;
      dirs.push_back({index.add_dir(path, name), path});
    } else {
      const std::string name = synthetic_name(random, true);
      index.add(dir.id, name, name, mtime, EntryKind::file);
    }
  }
  index.finish();
  return index;
}

std::string synthetic_query(const FileIndex& index, std::mt19937& random, std::size_t chars) {
  static const char* const SYNONYM_KEYS[] = {"cv", "CV", "photos", " Photo ", "impots", "Impôts", "facture", "contrat"};
  const std::u32string name = utf8_to_u32(index.name(random() % index.size()));
  const unsigned kind = chars ? 0 : random() % 6;
  if (!chars) chars = 1 + random() % 8;
  switch (kind) {
    case 0: {  // a piece of a name, as typed (accents and capitals kept)
      const std::size_t start = name.size() > chars ? random() % (name.size() - chars + 1) : 0;
      return u32_to_utf8(name.substr(start, chars));
    }
    case 1: {  // the first letters of its words
      std::u32string initials;
      bool at_start = true;
      for (char32_t c : name) {
        if (at_start && !is_unicode_space(c)) initials.push_back(c);
        at_start = c == U' ' || c == U'_' || c == U'-' || c == U'.';
      }
      return u32_to_utf8(initials);
    }
    case 2:
      return std::string(pick(WORDS, random)) + "  " + pick(WORDS, random);
    case 3:
      return pick(SYNONYM_KEYS, random);
    case 4: {
      std::string letters;
      for (std::size_t k = 0; k < chars; ++k) letters.push_back(static_cast<char>('a' + random() % 26));
      return letters;
    }
    default: {  // scattered letters of a name
      std::u32string some;
      for (std::size_t k = 0; k < name.size(); ++k)
        if (random() % 2) some.push_back(name[k]);
      return u32_to_utf8(some.substr(0, chars + 3));
    }
  }
}

std::string shaped_query(const FileIndex& index, std::mt19937& random, QueryShape shape) {
  static const char* const LETTERS[] = {"e", "a", "i", "o", "s", "r", "t", "0", "1", "2", ".", "_", "-", "z", "é"};
  static const char* const SIGNS[] = {".", "_", "-", "(", ")", "[", "]", "+", ",", "&", "'", "#", "..."};
  static const char* const EVERYDAY[] = {"le", "la", "de", "à", "pour", "demain", "appeler", "garage", "et", "a",
                                         "un", "une", "des", "avec", "mon", "fichier", "du", "en", "-"};
  std::string q;
  auto word = [&](const char* const* from, std::size_t n) { return std::string(from[random() % n]); };
  switch (shape) {
    case QueryShape::repeated_letters: {
      if (random() % 4 == 0) return "1" + std::string(1 + random() % 8, '0');
      const std::string c = word(LETTERS, std::size(LETTERS));
      for (unsigned k = 1 + random() % 9; k > 0; --k) q += c;
      return q;
    }
    case QueryShape::short_words: {
      const unsigned words = 2 + random() % (random() % 3 ? 8 : 120);
      const std::size_t kinds = 1 + random() % 4;
      std::vector<std::string> pool;
      for (std::size_t k = 0; k < kinds; ++k) {
        std::string w = word(LETTERS, std::size(LETTERS));
        if (random() % 3 == 0) w += word(LETTERS, std::size(LETTERS));
        pool.push_back(w);
      }
      for (unsigned k = 0; k < words; ++k) q += pool[random() % pool.size()] + " ";
      return q;
    }
    case QueryShape::punctuation: {
      const unsigned words = random() % 3 ? 1 + random() % 4 : 50 + random() % 500;
      const std::string sign = word(SIGNS, std::size(SIGNS));
      for (unsigned k = 0; k < words; ++k) q += (random() % 4 ? sign : word(SIGNS, std::size(SIGNS))) + " ";
      if (random() % 4 == 0) q = "(" + std::to_string(2000 + random() % 30) + ")";
      return q;
    }
    case QueryShape::sentence: {
      if (random() % 5 == 0) {  // one short word pasted again and again
        const std::string w = word(EVERYDAY, std::size(EVERYDAY));
        for (unsigned k = 200 + random() % 800; k > 0; --k) q += w + " ";
        return q;
      }
      for (unsigned k = 5 + random() % 60; k > 0; --k) {
        if (random() % 3 == 0) q += synthetic_query(index, random, 1 + random() % 6);
        else q += word(EVERYDAY, std::size(EVERYDAY));
        q += random() % 8 ? " " : ", ";
      }
      return q;
    }
  }
  return q;
}

}  // namespace oskelt::test
