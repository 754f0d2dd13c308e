#include "phone/phone_commands.h"

#include "phone/phone.h"

namespace oskelt {

namespace {

Answer text_answer(const Result<std::string>& result) {
  return result ? Answer::value(Json(*result)) : Answer::fail(result.error());
}

}  // namespace

PairRequest read_pair_request(ArgReader& args) {
  PairRequest request;
  request.addr = args.text("addr");
  request.code = args.text("code");
  return request;
}

void add_phone_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("phone_status", Runs::call,
                 [core](ArgReader&) { return Answer::value(phone_status_to_json(phone_status(*core))); });

  dispatcher.add("phone_pair", Runs::pool, [core](ArgReader& args) {
    const PairRequest request = read_pair_request(args);
    if (args.failed()) return args.failure();
    return text_answer(pair_phone(*core, request.addr, request.code));
  });

  dispatcher.add("phone_mirror", Runs::pool, [core](ArgReader&) { return text_answer(mirror_phone(*core)); });

  dispatcher.add("phone_forget", Runs::call, [core](ArgReader&) {
    phone_forget(*core);
    return Answer::null();
  });
}

}  // namespace oskelt
