#include "bar/display_choice.h"

namespace oskelt {

namespace {

std::string x11_fault(const DisplayProbe& p) {
  if (p.x11_name.empty()) return "serveur X11 (DISPLAY vide)";
  return "le serveur X11 « " + p.x11_name + " » ne répond pas";
}

std::string wayland_fault(const DisplayProbe& p) {
  if (p.wayland_name.empty()) return "session Wayland (WAYLAND_DISPLAY vide)";
  if (!p.wayland_answers) return "la session Wayland « " + p.wayland_name + " » ne répond pas";
  return "la session Wayland « " + p.wayland_name +
         " » demande Xwayland ou le module Wayland de Qt (paquet qt6-wayland), absents";
}

}  // namespace

Result<std::string> choose_qt_platform(const DisplayProbe& p) {
  if (!p.user_platform.empty()) return std::string();
  if (p.x11_answers) return std::string("xcb");
  if (p.wayland_answers && p.wayland_plugin) return std::string("wayland");
  if (p.x11_name.empty() && p.wayland_name.empty())
    return Error{"aucun affichage : ni " + x11_fault(p) + " ni " + wayland_fault(p) +
                 " ; lance Oskelt depuis une session de bureau"};
  const std::string x11 = p.x11_name.empty() ? "pas de " + x11_fault(p) : x11_fault(p);
  const std::string wayland = p.wayland_name.empty() ? "pas de " + wayland_fault(p) : wayland_fault(p);
  return Error{"aucun affichage : " + x11 + ", et " + wayland};
}

}  // namespace oskelt
