#include "platform/linux/gio_opener.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>

#include <filesystem>
#include <memory>

namespace oskelt {

namespace {

constexpr int SHOW_ITEMS_TIMEOUT_MS = 5000;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

Error take_error(GError* error) {
  Error out{error ? error->message : "erreur inconnue"};
  if (error) g_error_free(error);
  return out;
}

// True when a file manager on the session bus took the request.
bool show_items(const char* uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return g_error_free(error), false;
  const char* uris[] = {uri, nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, SHOW_ITEMS_TIMEOUT_MS, nullptr,
      &error);
  g_object_unref(bus);
  if (!reply) return g_error_free(error), false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

Result<bool> GioOpener::open(const std::string& target) {
  if (target.empty()) return Error{"chemin vide"};
  // A path or an address: GIO tells them apart by the scheme.
  GFile* file = g_file_new_for_commandline_arg(target.c_str());
  const GText uri(g_file_get_uri(file));
  g_object_unref(file);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) return take_error(error);
  return true;
}

Result<bool> GioOpener::reveal(const std::string& path) {
  if (path.empty()) return Error{"chemin vide"};
  std::error_code failed;
  std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed) return Error{failed.message()};
  // Neither the file manager nor the parent folder is asked about an item that is not there.
  // A dangling link is there: it is shown, not followed.
  struct stat st;
  if (lstat(absolute.c_str(), &st) != 0) return Error{std::error_code(errno, std::system_category()).message()};
  GError* error = nullptr;
  const GText uri(g_filename_to_uri(absolute.c_str(), nullptr, &error));
  if (!uri) return take_error(error);
  if (show_items(uri.get())) return true;
  if (!absolute.has_filename()) absolute = absolute.parent_path();  // a final slash
  return open(absolute.parent_path().string());
}

}  // namespace oskelt
