#include <gtest/gtest.h>

#include "bar/display_choice.h"

using namespace oskelt;

// What the end-to-end tests cannot set up on one machine: Qt's Wayland plugin present or not,
// and the user's own platform beside a display that answers.
TEST(DisplayChoice, X11FirstThenWaylandWithItsPluginUnlessTheUserNamedOne) {
  struct Case {
    DisplayProbe probe;
    std::string platform;  // or the reason when empty
    std::string reason;
  };
  const Case cases[] = {
      {{"wayland", ":0", true, "wayland-0", true, true}, "", ""},
      {{"", ":0", true, "wayland-0", true, true}, "xcb", ""},
      {{"", ":0", false, "wayland-0", true, true}, "wayland", ""},
      {{"", "", false, "wayland-0", true, false}, "",
       "aucun affichage : pas de serveur X11 (DISPLAY vide), et la session Wayland « wayland-0 » demande Xwayland "
       "ou le module Wayland de Qt (paquet qt6-wayland), absents"},
      {{"", ":1", false, "/run/w", false, true}, "",
       "aucun affichage : le serveur X11 « :1 » ne répond pas, et la session Wayland « /run/w » ne répond pas"},
  };
  for (const Case& c : cases) {
    const auto chosen = choose_qt_platform(c.probe);
    if (c.reason.empty()) {
      ASSERT_TRUE(chosen) << chosen.error();
      EXPECT_EQ(*chosen, c.platform);
    } else {
      ASSERT_FALSE(chosen);
      EXPECT_EQ(chosen.error(), c.reason);
    }
  }
}
