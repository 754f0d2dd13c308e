#include "phone/phone_tools.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "phone/tools_archive.h"
#include "state/tools_release.h"
#include "sync/http_client.h"
#include "util/json.h"
#include "util/sha256.h"
#include "util/text.h"

namespace oskelt {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The listing of one release is a few tens of kilobytes.
constexpr std::size_t LISTING_MAX = 4u << 20;

struct Fetched {
  HttpResponse response;
  std::string body;
};

// A GET with the program's User-Agent, redirections followed, the body kept up to `max` bytes
// (beyond, the exchange fails with `too_big`); `on_piece` sees the length after each piece.
Fetched fetch(const std::string& url, std::chrono::milliseconds limit, std::size_t max, const std::string& too_big,
              std::size_t reserve = 0, const std::function<void(std::size_t)>& on_piece = {}) {
  Fetched fetched;
  fetched.body.reserve(std::min(reserve, max));
  bool over = false;
  HttpRequest request;
  request.url = url;
  request.headers = {"User-Agent: Oskelt-app"};
  request.limit = limit;
  request.follow_redirects = true;
  request.fail_on_error_status = true;
  request.on_body = [&](std::string_view piece, const HttpResponse&) {
    if (piece.size() > max - fetched.body.size()) return !(over = true);
    fetched.body.append(piece);
    if (on_piece) on_piece(fetched.body.size());
    return true;
  };
  fetched.response = http_exchange(request);
  if (over) fetched.response.failure = too_big;
  return fetched;
}

std::string client_text(const HttpResponse& response) { return response.failure.value_or(""); }

Result<ReleaseAsset> read_listing(const PhoneState& phone) {
  const auto fetched = fetch(phone.release.listing_url, phone.limits.listing_limit, LISTING_MAX,
                             "la liste des versions dépasse 4 Mio");
  if (fetched.response.failure) return Error{"Impossible de joindre GitHub : " + client_text(fetched.response)};
  return release_asset(fetched.body);
}

Result<std::string> download_archive(const PhoneState& phone, const ReleaseAsset& asset, const PhoneProgress& report) {
  auto last = SteadyClock::now();
  const auto on_piece = [&](std::size_t received) {
    const auto now = SteadyClock::now();
    if (now - last < phone.limits.progress_every) return;
    last = now;
    const std::uint64_t percent = asset.size ? received * std::uint64_t{100} / asset.size : 0;
    report("Téléchargement des outils du téléphone… " + std::to_string(percent) + " %");
  };
  const std::size_t max = phone.limits.archive_max;
  auto fetched = fetch(asset.url, phone.limits.download_limit, max,
                       "l'archive dépasse " + size_text(max),
                       static_cast<std::size_t>(std::min<std::uint64_t>(asset.size, max)), on_piece);
  const HttpResponse& response = fetched.response;
  if (response.failure) {
    // A failure once a successful reply had begun broke the body off; any other never started.
    const bool began = response.status >= 200 && response.status < 300;
    return Error{(began ? "Téléchargement interrompu : " : "Téléchargement impossible : ") + client_text(response)};
  }
  return std::move(fetched.body);
}

std::filesystem::path temp_dir(const PhoneState& phone) {
  auto temp = phone.tools_dir;
  return temp.replace_extension("tmp");
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

Result<bool> install(const PhoneState& phone, std::string_view archive) {
  const auto temp = temp_dir(phone);
  std::error_code ec;
  std::filesystem::remove_all(temp, ec);
  std::filesystem::create_directories(temp, ec);
  if (ec) return Error{ec.message() + " : " + temp.string()};
  if (auto unpacked = unpack_tools_archive(archive, temp); !unpacked) return unpacked;
  if (!entry_exists(temp / "adb") || !entry_exists(temp / "scrcpy")) return Error{"L'archive scrcpy ne contient pas adb et scrcpy"};
  std::filesystem::remove_all(phone.tools_dir, ec);
  std::filesystem::rename(temp, phone.tools_dir, ec);
  if (ec) return Error{ec.message() + " : " + phone.tools_dir.string()};
  return true;
}

}  // namespace

std::filesystem::path adb_path(const PhoneState& phone) { return phone.tools_dir / "adb"; }
std::filesystem::path scrcpy_path(const PhoneState& phone) { return phone.tools_dir / "scrcpy"; }

bool phone_tools_installed(const PhoneState& phone) {
  return entry_exists(adb_path(phone)) && entry_exists(scrcpy_path(phone));
}

Result<bool> ensure_phone_tools(PhoneState& phone, const PhoneProgress& report) {
  if (phone_tools_installed(phone)) return true;
  std::unique_lock installing(phone.tools_lock, std::try_to_lock);
  if (!installing) {
    report("Installation des outils du téléphone déjà en cours…");
    installing.lock();
  }
  if (phone_tools_installed(phone)) return true;  // installed by the call that was waited for
  report("Recherche de scrcpy…");
  auto asset = read_listing(phone);
  if (!asset) return Error{asset.error()};
  auto archive = download_archive(phone, *asset, report);
  if (!archive) return Error{archive.error()};
  if (sha256_hex(*archive) != phone.release.sha256)
    return Error{"L'archive de scrcpy téléchargée n'est pas celle attendue (empreinte SHA-256 différente)"};
  report("Installation…");
  return install(phone, *archive);
}

}  // namespace oskelt
