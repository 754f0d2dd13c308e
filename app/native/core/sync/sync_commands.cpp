#include "sync/sync_commands.h"

#include "state/core.h"
#include "state/sync_status.h"
#include "sync/http_client.h"
#include "sync/server_address.h"
#include "util/text.h"

namespace oskelt {

Result<std::string> test_server_connection(const std::string& mode, const std::string& url, const std::string& token,
                                           std::chrono::milliseconds limit) {
  const std::string address = server_url_for(mode, url);
  if (address.empty()) return Error{"Indique l'adresse de ton serveur"};
  HttpRequest request;
  request.url = address + "/api/ping";
  request.headers = {"Authorization: Bearer " + trim_unicode_space(token)};
  request.limit = limit;
  request.read_body = false;
  const HttpResponse response = http_exchange(request);
  if (response.status == 0) return Error{"Serveur injoignable : " + mask_default_server(response.failure.value_or(""))};
  if (response.status == 401) return Error{"Le serveur répond, mais le jeton est incorrect"};
  if (response.status >= 400) return Error{"Le serveur a répondu avec l'erreur " + std::to_string(response.status)};
  // The round does not follow redirections (its token must not travel elsewhere): neither does the test.
  if (response.redirect) return Error{"Le serveur redirige vers " + mask_default_server(*response.redirect)};
  return std::string("Connexion réussie");
}

ServerTest read_server_test(ArgReader& args) {
  ServerTest test;
  test.mode = args.text("mode");
  test.url = args.text("url");
  test.token = args.text("token");
  return test;
}

void add_sync_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("sync_now", Runs::call, [core](ArgReader&) {
    wake_sync(*core);
    return Answer::null();
  });

  dispatcher.add("sync_status", Runs::call, [core](ArgReader&) {
    return Answer::value(sync_status_to_json(current_sync_status(*core)));
  });

  dispatcher.add("test_server", Runs::call, [](ArgReader& args) {
    const ServerTest test = read_server_test(args);
    if (args.failed()) return args.failure();
    auto answer = test_server_connection(test.mode, test.url, test.token);
    if (!answer) return Answer::fail(answer.error());
    return Answer::value(Json(*answer));
  });
}

}  // namespace oskelt
