#include <gtest/gtest.h>

#include <png.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <thread>

#include "command_table.h"
#include "icons/icon_data_url.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/qt/qt_icon_source.h"
#include "platform/linux/qt/qt_pool.h"
#include "util/path_text.h"

using namespace oskelt;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Png {
  int width = 0, height = 0;
  Bytes rgba;
};

// Decodes with libpng itself, asking for nothing to be converted.
std::optional<Png> decode_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (image.format != PNG_FORMAT_RGBA) return png_image_free(&image), std::nullopt;
  Png out{static_cast<int>(image.width), static_cast<int>(image.height), Bytes(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

std::string unbase64(const std::string& url) {
  const std::string prefix = "data:image/png;base64,";
  EXPECT_TRUE(url.starts_with(prefix)) << url;
  return QByteArray::fromBase64(QByteArray::fromStdString(url.substr(prefix.size()))).toStdString();
}

}  // namespace

TEST(Icons, PremultipliedPixelsBecomeStraight) {
  struct Case {
    Bytes bgra, rgba;
  } cases[] = {
      {{64, 64, 64, 128}, {128, 128, 128, 128}},
      {{10, 20, 30, 255, 1, 2, 3, 0}, {30, 20, 10, 255, 0, 0, 0, 0}},
      {{0, 0, 1, 3}, {85, 0, 0, 3}},         // (1 x 255 + 1) / 3 = 85
      {{0, 0, 200, 100}, {255, 0, 0, 100}},  // never above 255
      {{10, 20, 30, 0, 40, 50, 60, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(straight_rgba(c.bgra), c.rgba);
}

TEST(Icons, PngAndBase64) {
  const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto png = encode_png(3, 2, rgba);
  ASSERT_TRUE(png);
  const auto decoded = decode_png(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->rgba, rgba);
  EXPECT_FALSE(encode_png(0, 2, {}));
  EXPECT_FALSE(encode_png(2, 2, rgba));

  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}};
  for (auto [in, out] : vectors) EXPECT_EQ(base64(in), out);
}

TEST(Icons, CacheRemembersIconsAndFailuresForTheProcess) {
  test::FakeIconSource source;
  source.bitmap = IconBitmap{65, 66, Bytes(65 * 66 * 4, 255)};
  const auto url = icon_data_url(&source, "/a");
  ASSERT_TRUE(url);
  const auto png = decode_png(unbase64(*url));
  ASSERT_TRUE(png);
  // A larger icon keeps its size.
  EXPECT_EQ(png->width, 65);
  EXPECT_EQ(png->height, 66);
  EXPECT_EQ(icon_data_url(&source, "/a"), url);
  EXPECT_EQ(source.calls, 1);

  source.bitmap = std::nullopt;
  EXPECT_EQ(icon_data_url(&source, "/b"), std::nullopt);
  source.bitmap = IconBitmap{1, 1, {0, 0, 0, 255}};
  EXPECT_EQ(icon_data_url(&source, "/b"), std::nullopt);
  // A bitmap whose size does not match its bytes is no icon, nor one in which nothing was
  // painted (every alpha 0), whatever its colours.
  source.bitmap = IconBitmap{2, 2, {0, 0, 0, 255}};
  EXPECT_EQ(icon_data_url(&source, "/c"), std::nullopt);
  source.bitmap = IconBitmap{2, 1, {10, 20, 30, 0, 40, 50, 60, 0}};
  EXPECT_EQ(icon_data_url(&source, "/d"), std::nullopt);
  EXPECT_EQ(source.calls, 4);
}

TEST(Icons, FileIconCommandRunsOnThePool) {
  test::FakeIconSource source;
  source.bitmap = IconBitmap{1, 1, {0, 0, 255, 255}};
  auto core = std::make_shared<Core>();
  core->fx.icons = &source;
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, core);
  auto call = [&](const Json& args) {
    std::promise<Answer> answered;
    dispatcher.invoke_handler({"file_icon", args, false, [&](Answer a) { answered.set_value(a); }});
    return answered.get_future().get();
  };
  const Answer answer = call({{"path", "/pool"}});
  ASSERT_TRUE(answer.ok);
  const auto png = decode_png(unbase64(Json::parse(answer.text).get<std::string>()));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgba, (Bytes{255, 0, 0, 255}));
  core->fx.icons = nullptr;
  EXPECT_EQ(call({{"path", "/none"}}).text, "null");
  EXPECT_FALSE(call({{"path", 1}}).ok);
}

// A theme in `icons`: each icon one colour (with a half-transparent second pixel) or, for the
// colour 0, fully transparent, at 64 x 64.
void make_theme(const fs::path& icons, const std::string& name, const std::string& inherits,
                const std::vector<std::tuple<std::string, std::string, QRgb>>& pictures) {
  const fs::path theme = icons / name;
  std::string dirs, groups;
  for (const auto& [folder, file, colour] : pictures) {
    fs::create_directories(theme / folder);
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    if (colour) image.setPixel(1, 0, qRgba(128, 128, 128, 128));
    ASSERT_TRUE(image.save(QString::fromStdString((theme / folder / (file + ".png")).string())));
    if (dirs.find(folder) != std::string::npos) continue;
    dirs += (dirs.empty() ? "" : ",") + folder;
    groups += "[" + folder + "]\nSize=64\nType=Fixed\n";
  }
  test::write_text(theme / "index.theme", "[Icon Theme]\nName=" + name + "\n" +
                                              (inherits.empty() ? "" : "Inherits=" + inherits + "\n") +
                                              "Directories=" + dirs + "\n" + groups);
}

constexpr QRgb RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, YELLOW = 0xFFFFFF00,
               CYAN = 0xFF00FFFF, MAGENTA = 0xFFFF00FF, WHITE = 0xFFFFFFFF;

// The Qt side: small icon themes and desktop entries in a home of their own.
class QtIcons : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new test::TempDir;
    const fs::path icons = *root / "icons";
    make_theme(icons, "oskelt-test", "",
               {{"64x64/mimetypes", "text-plain", RED},
                {"64x64/places", "folder", GREEN},
                {"64x64/apps", "oskelt-test-app", BLUE},
                {"64x64/apps", "oskelt-clear", 0}});
    // What a desktop that names no theme falls back to: the default theme's parents, then
    // Adwaita (here a stand-in).
    fs::create_directories(icons / "default");
    test::write_text(icons / "default" / "index.theme", "[Icon Theme]\nInherits=oskelt-second, oskelt-third\n");
    make_theme(icons, "oskelt-second", "", {{"64x64/places", "folder", YELLOW}});
    make_theme(icons, "oskelt-third", "", {{"64x64/mimetypes", "application-x-generic", CYAN}});
    make_theme(icons, "Adwaita", "",
               {{"64x64/mimetypes", "text-x-generic", MAGENTA},
                {"64x64/places", "folder", WHITE},
                {"64x64/mimetypes", "application-x-generic", WHITE}});
    fs::create_directories(*root / "data" / "applications");
    auto entry = [&](const char* id, const std::string& icon) {
      test::write_text(*root / "data" / "applications" / id,
                       "[Desktop Entry]\nType=Application\nName=Icône\nExec=true\nIcon=" + icon + "\n");
    };
    entry("oskelt-icon.desktop", "oskelt-test-app");
    entry("oskelt-clear.desktop", "oskelt-clear");
    test::write_text(*root / "corrupt.png", "\x89PNG\r\n\x1a\nthis is not a picture");
    entry("oskelt-corrupt.desktop", (*root / "corrupt.png").string());
    setenv("XDG_DATA_HOME", (*root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", "/usr/share", 1);
    QIcon::setThemeSearchPaths({QString::fromStdString(icons.string())});
    QIcon::setThemeName("oskelt-test");
    test::write_text(*root / "notes.txt", "x");
    test::write_text(*root / "rapport.pdf", "%PDF-1.4\n");
  }
  static void TearDownTestSuite() { delete root; }

  // The colour of the first pixel and of the half-transparent second one, as straight RGBA.
  static std::optional<std::pair<Bytes, Bytes>> first_pixels(const std::string& path) {
    auto bitmap = source.icon_bitmap(path);
    if (!bitmap) return std::nullopt;
    EXPECT_EQ(bitmap->width, 64);
    EXPECT_EQ(bitmap->height, 64);
    const Bytes rgba = straight_rgba(bitmap->bgra);
    return std::pair{Bytes(rgba.begin(), rgba.begin() + 4), Bytes(rgba.begin() + 4, rgba.begin() + 8)};
  }
  static std::optional<Bytes> colour(const std::string& path) {
    auto pixels = first_pixels(path);
    return pixels ? std::optional(pixels->first) : std::nullopt;
  }
  static Bytes rgba(QRgb c) {
    return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)), static_cast<std::uint8_t>(qBlue(c)), 255};
  }

  static inline test::TempDir* root = nullptr;
  static inline QtIconSource source;
};

TEST_F(QtIcons, IconsOfFilesFoldersAndApplications) {
  EXPECT_EQ(first_pixels((*root / "notes.txt").string()), (std::pair{Bytes{255, 0, 0, 255}, Bytes{128, 128, 128, 128}}));
  EXPECT_EQ(colour(root->path().string()), rgba(GREEN));
  EXPECT_EQ(colour("shell:AppsFolder\\oskelt-icon.desktop"), rgba(BLUE));
  EXPECT_EQ(colour((*root / "absent.txt").string()), std::nullopt);
  EXPECT_EQ(colour("shell:AppsFolder\\absent.desktop"), std::nullopt);
}

TEST_F(QtIcons, AnIconThatPaintsNothingIsNone) {
  for (const char* app : {"shell:AppsFolder\\oskelt-clear.desktop", "shell:AppsFolder\\oskelt-corrupt.desktop"}) {
    EXPECT_EQ(colour(app), std::nullopt) << app;
    EXPECT_EQ(icon_data_url(&source, app), std::nullopt) << app;
  }
}

TEST_F(QtIcons, NamesThatAreNotUtf8AreLookedUpByTheirBytes) {
  const std::string file = (*root / "caf\xE9.txt").string(), folder = (*root / "dossier\xFF").string();
  test::write_text(file, "x");
  fs::create_directories(folder);
  EXPECT_EQ(colour(file), rgba(RED));
  EXPECT_EQ(colour(folder), rgba(GREEN));
  EXPECT_TRUE(icon_data_url(&source, path_text(file)));
}

TEST_F(QtIcons, ThemesFallBackInOrderThenToGenericNames) {
  // No theme named by the desktop: Qt's choice is hicolor, which has no file icons.
  QIcon::setThemeName("hicolor");
  const std::string txt = (*root / "notes.txt").string(), pdf = (*root / "rapport.pdf").string();
  // The folder icon of the default theme's first parent before Adwaita's; generic names when no
  // theme has the type's own icon, the default theme's parents still before Adwaita.
  EXPECT_EQ(colour(root->path().string()), rgba(YELLOW));
  EXPECT_EQ(colour(txt), rgba(MAGENTA));
  EXPECT_EQ(colour(pdf), rgba(CYAN));
  // The theme the desktop names comes first; it restores the theme it found.
  QIcon::setThemeName("oskelt-test");
  EXPECT_EQ(colour(txt), rgba(RED));
  EXPECT_EQ(colour(pdf), rgba(CYAN));
  EXPECT_EQ(QIcon::themeName(), "oskelt-test");
}

TEST_F(QtIcons, CallsFromOtherThreadsAreHandedToTheGuiThread) {
  auto answer = std::async(std::launch::async, [] { return source.icon_bitmap((*root / "notes.txt").string()); });
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) QCoreApplication::processEvents();
  const auto bitmap = answer.get();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(straight_rgba(bitmap->bgra)[0], 255);
}

// Icons are painted on the GUI thread, and painting a large picture makes Qt convert it in parts
// on its global thread pool: icons asked from every thread of the program's pool at once are
// all painted, none given up for a GUI thread that waits on those very threads.
TEST_F(QtIcons, IconsAskedFromEveryThreadOfThePoolAreAllPainted) {
  QImage big(1024, 1024, QImage::Format_ARGB32);
  big.fill(GREEN);
  const std::string file = (*root / "big.png").string();
  ASSERT_TRUE(big.save(QString::fromStdString(file)));
  test::write_text(*root / "data" / "applications" / "oskelt-big.desktop",
                   "[Desktop Entry]\nType=Application\nName=Grande\nExec=true\nIcon=" + file + "\n");
  QtPool pool;
  const int count = QThreadPool::globalInstance()->maxThreadCount();
  std::atomic<int> answered = 0, painted = 0;
  for (int i = 0; i < count; ++i)
    pool.run([&] {
      if (source.icon_bitmap("shell:AppsFolder\\oskelt-big.desktop")) ++painted;
      ++answered;
    });
  while (answered < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  EXPECT_EQ(painted, count);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
