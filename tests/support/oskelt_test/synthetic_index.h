#pragma once
// A made-up index of realistic French and English file and folder names (accents, separators,
// camera names, years), the same for the same seed, and queries drawn from it.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "state/file_index.h"

namespace oskelt::test {

inline constexpr std::uint64_t SYNTHETIC_NOW = 1'700'000'000;  // seconds; entries lie around it
inline constexpr const char* SYNTHETIC_HOME = "/home/ann";

FileIndex synthetic_index(std::size_t entries, std::uint32_t seed);
// One to three words with separators, a number sometimes, and a file extension when asked.
std::string synthetic_name(std::mt19937& random, bool with_extension);

// A query of about `chars` characters cut from a name of the index, its initials, several
// tokens, a synonym key or random letters; chars 0 draws the kind and length at random.
std::string synthetic_query(const FileIndex& index, std::mt19937& random, std::size_t chars = 0);

// The shapes of text that users type or paste beside plain words.
enum class QueryShape {
  repeated_letters,  // one word of one character typed again and again: "eeee", "1000000", "_"
  short_words,       // many words of one or two characters, often the same: "e a i o", "e e e"
  punctuation,       // separators and signs, alone or repeated: ".", "- - -", "(2023)"
  sentence,          // a pasted line of words of the names and of everyday French, repeats included
};
std::string shaped_query(const FileIndex& index, std::mt19937& random, QueryShape shape);

}  // namespace oskelt::test
