#include <gtest/gtest.h>

#include <png.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <future>
#include <thread>

#include "commands/command_table.h"
#include "icons/icon_data_url.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/qt/qt_icon_source.h"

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
      // No alpha at all: opaque, colours as they are.
      {{10, 20, 30, 0, 40, 50, 60, 0}, {30, 20, 10, 255, 60, 50, 40, 255}},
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
  source.bitmap = IconBitmap{65, 66, Bytes(65 * 66 * 4, 0)};
  const auto url = icon_data_url(&source, "/a");
  ASSERT_TRUE(url);
  const auto png = decode_png(unbase64(*url));
  ASSERT_TRUE(png);
  // A larger icon keeps its size; one without alpha comes out opaque.
  EXPECT_EQ(png->width, 65);
  EXPECT_EQ(png->height, 66);
  EXPECT_EQ(png->rgba[3], 255);
  EXPECT_EQ(icon_data_url(&source, "/a"), url);
  EXPECT_EQ(source.calls, 1);

  source.bitmap = std::nullopt;
  EXPECT_EQ(icon_data_url(&source, "/b"), std::nullopt);
  source.bitmap = IconBitmap{1, 1, {0, 0, 0, 255}};
  EXPECT_EQ(icon_data_url(&source, "/b"), std::nullopt);
  // A bitmap whose size does not match its bytes is no icon.
  source.bitmap = IconBitmap{2, 2, {0, 0, 0, 255}};
  EXPECT_EQ(icon_data_url(&source, "/c"), std::nullopt);
  EXPECT_EQ(source.calls, 3);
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

// The Qt side: a small icon theme and a desktop entry in a home of their own.
class QtIcons : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new test::TempDir;
    const fs::path theme = *root / "icons" / "oskelt-test";
    auto icon = [&](const char* folder, const char* name, QRgb colour) {
      fs::create_directories(theme / folder);
      QImage image(64, 64, QImage::Format_ARGB32);
      image.fill(colour);
      image.setPixel(1, 0, qRgba(128, 128, 128, 128));
      ASSERT_TRUE(image.save(QString::fromStdString((theme / folder / name).string())));
    };
    icon("64x64/mimetypes", "text-plain.png", qRgb(255, 0, 0));
    icon("64x64/places", "folder.png", qRgb(0, 255, 0));
    icon("64x64/apps", "oskelt-test-app.png", qRgb(0, 0, 255));
    test::write_text(theme / "index.theme",
                     "[Icon Theme]\nName=oskelt-test\nDirectories=64x64/mimetypes,64x64/places,64x64/apps\n"
                     "[64x64/mimetypes]\nSize=64\nType=Fixed\n[64x64/places]\nSize=64\nType=Fixed\n"
                     "[64x64/apps]\nSize=64\nType=Fixed\n");
    fs::create_directories(*root / "data" / "applications");
    test::write_text(*root / "data" / "applications" / "oskelt-icon.desktop",
                     "[Desktop Entry]\nType=Application\nName=Icône\nExec=true\nIcon=oskelt-test-app\n");
    setenv("XDG_DATA_HOME", (*root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", "/usr/share", 1);
    QIcon::setThemeSearchPaths({QString::fromStdString((*root / "icons").string())});
    QIcon::setThemeName("oskelt-test");
    test::write_text(*root / "notes.txt", "x");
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

  static inline test::TempDir* root = nullptr;
  static inline QtIconSource source;
};

TEST_F(QtIcons, IconsOfFilesFoldersAndApplications) {
  EXPECT_EQ(first_pixels((*root / "notes.txt").string()), (std::pair{Bytes{255, 0, 0, 255}, Bytes{128, 128, 128, 128}}));
  EXPECT_EQ(first_pixels(root->path().string())->first, (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(first_pixels("shell:AppsFolder\\oskelt-icon.desktop")->first, (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(first_pixels((*root / "absent.txt").string()), std::nullopt);
  EXPECT_EQ(first_pixels("shell:AppsFolder\\absent.desktop"), std::nullopt);
}

TEST_F(QtIcons, CallsFromOtherThreadsAreHandedToTheGuiThread) {
  auto answer = std::async(std::launch::async, [] { return source.icon_bitmap((*root / "notes.txt").string()); });
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) QCoreApplication::processEvents();
  const auto bitmap = answer.get();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(straight_rgba(bitmap->bgra)[0], 255);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
