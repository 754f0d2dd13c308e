#include "dictation/voice_typing.h"

namespace oskelt {

Result<bool> dictate(KeySender* keys) {
  const std::size_t accepted = keys ? keys->send(VOICE_TYPING_KEYS) : 0;
  if (accepted != VOICE_TYPING_KEYS.size()) return Error{"Impossible de lancer la saisie vocale du système"};
  return true;
}

}  // namespace oskelt
