#pragma once
// The test servers' HTTP library settings.

#include <httplib.h>

#include <chrono>

namespace oskelt::test {

// A test server sends and reads for as long as its client takes: on a loaded machine a client
// may not read for many seconds, and the library's own 5 s limit would cut a reply halfway,
// a failure of the server's clock, not of the code under test. The limit left only keeps a
// broken client from holding the server for ever.
inline void wait_for_slow_clients(httplib::Server& server) {
  server.set_write_timeout(std::chrono::minutes(10));
  server.set_read_timeout(std::chrono::minutes(10));
}

}  // namespace oskelt::test
