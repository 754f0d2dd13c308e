// The token against a real Secret Service (started by the with-keyring wrapper).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "oskelt_test/fakes.h"
#include "platform/linux/qt/keychain_store.h"
#include "state/settings.h"
#include "state/token.h"
#include "util/files.h"

using namespace oskelt;

TEST(Keychain, TokenIsKeptOutOfTheFileAndReadBack) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  test::TempDir dir;
  KeychainStore store;
  ASSERT_EQ(store.read().value(), "");

  test::write_text(dir / "settings.json", R"({"server_mode": "custom", "token": "tok-123"})");
  {
    TokenKeeper tokens(store);
    Settings s = load_settings_file(dir / "settings.json", tokens);
    EXPECT_EQ(s.token, "tok-123");
    ASSERT_TRUE(write_settings_file(dir / "settings.json", s, tokens).ok());
  }
  EXPECT_EQ(read_whole_file(dir / "settings.json")->find("tok-123"), std::string::npos);
  EXPECT_EQ(store.read().value(), "tok-123");

  TokenKeeper next_start(store);
  Settings again = load_settings_file(dir / "settings.json", next_start);
  EXPECT_EQ(again.token, "tok-123");
  again.token.clear();
  ASSERT_TRUE(write_settings_file(dir / "settings.json", again, next_start).ok());
  EXPECT_EQ(store.read().value(), "");
}
