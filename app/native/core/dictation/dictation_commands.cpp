#include "dictation/dictation_commands.h"

#include "dictation/capture.h"
#include "dictation/models.h"
#include "dictation/transcribe.h"
#include "dictation/voice_typing.h"

namespace oskelt {

namespace {

Answer null_or_error(const Result<bool>& done) { return done ? Answer::null() : Answer::fail(done.error()); }

}  // namespace

void add_dictation_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("dictation_start", Runs::call, [core](ArgReader&) { return null_or_error(dictation_start(*core)); });
  dispatcher.add("dictation_cancel", Runs::call, [core](ArgReader&) {
    dictation_cancel(*core);
    return Answer::null();
  });
  dispatcher.add("dictation_stop", Runs::pool, [core](ArgReader&) {
    auto text = stop_and_transcribe(*core);
    return text ? Answer::value(Json(*text)) : Answer::fail(text.error());
  });
  dispatcher.add("dictation_models", Runs::call,
                 [core](ArgReader&) { return Answer::value(dictation_models(core->data_dir)); });
  dispatcher.add("dictate", Runs::call, [keys = core->fx.keys](ArgReader&) { return null_or_error(dictate(keys)); });
}

}  // namespace oskelt
