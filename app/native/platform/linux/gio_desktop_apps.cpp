#include "platform/linux/gio_desktop_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace oskelt {

namespace {

// GIO launches an entry through its Exec line, or through D-Bus when it is D-Bus activatable;
// any other entry fails every launch.
bool launchable(GAppInfo* info) {
  const char* command = g_app_info_get_commandline(info);
  if (command && *command) return true;
  return G_IS_DESKTOP_APP_INFO(info) && g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(info), "DBusActivatable");
}

}  // namespace

nlohmann::json GioDesktopApps::list_apps() {
  nlohmann::json apps = nlohmann::json::array();
  GList* all = g_app_info_get_all();
  for (GList* l = all; l; l = l->next) {
    auto* info = G_APP_INFO(l->data);
    const char* name = g_app_info_get_name(info);
    const char* id = g_app_info_get_id(info);
    if (g_app_info_should_show(info) && launchable(info) && name && id) apps.push_back({{"Name", name}, {"AppID", id}});
  }
  g_list_free_full(all, g_object_unref);
  return apps;
}

Result<bool> GioDesktopApps::launch_app(const std::string& id) {
  GDesktopAppInfo* info = id.empty() ? nullptr : g_desktop_app_info_new(id.c_str());
  if (!info) return Error{"application introuvable : " + id};
  GError* error = nullptr;
  const bool ok = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
  g_object_unref(info);
  if (ok) return true;
  Error failure{error->message};
  g_error_free(error);
  return failure;
}

}  // namespace oskelt
