#include "shell/app_main.h"

#include <pthread.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>

#include "bar/hotkey_text.h"
#include "bar/launch.h"
#include "command_table.h"
#include "dictation/models.h"
#include "phone/phone.h"
#include "platform/linux/qt/handed.h"
#include "platform/linux/qt/portal_shortcuts.h"
#include "platform/linux/wayland_shortcuts.h"
#include "search/index.h"
#include "setup.h"
#include "shell/asset_scheme.h"
#include "shell/bar_control.h"
#include "shell/display_probe.h"
#include "shell/shell.h"
#include "shell/startup_notice.h"
#include "util/identity.h"

namespace oskelt {

namespace {

constexpr int EXIT_START_FAILURE = 101;
constexpr int EXIT_SETUP_FAILURE = 1;
constexpr std::size_t CONFIG_STACK_BYTES = 8 * 1024 * 1024;
// How long the children still running at the end (a mirroring window being watched, a hung
// adb) get to end on their own before they are killed.
constexpr std::chrono::milliseconds CHILDREN_GRACE{1000};

[[noreturn]] void fail_start(const std::string& why) {
  std::cerr << "erreur au lancement de Oskelt : " << why << std::endl;
  std::_Exit(EXIT_START_FAILURE);
}

// The notices of Qt and of the web engine that they found no OpenGL, which the bar asks for.
bool no_gl_notice(const QString& message) {
  return message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")) ||
         message.startsWith(QLatin1String("No suitable graphics backend found"));
}

// While the application is being built, a fatal Qt message (no display, for one) is a failure
// to build it, reported as such rather than as an abort.
void start_failure_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) fail_start(message.toStdString());
  if (no_gl_notice(message)) return;
  std::cerr << message.toStdString() << std::endl;
}

// From then on Qt's own handler, without the notices about OpenGL (the engine's comes later).
QtMessageHandler qt_message_handler = nullptr;
void run_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!no_gl_notice(message)) qt_message_handler(type, context, message);
}

// The arguments Qt is built with: the program's, then the platform chosen for it when there is
// one. Qt keeps them, argc included, for the whole run. The choice goes by argument rather than
// through QT_QPA_PLATFORM, which the programs the bar starts would inherit.
struct QtArguments {
  int argc = 0;
  std::vector<std::string> platform;
  std::vector<char*> argv;
};
QtArguments& qt_arguments(int argc, char** argv, const std::string& platform) {
  static QtArguments qt;
  qt.argv.assign(argv, argv + argc);
  if (!platform.empty()) qt.platform = {"-platform", platform};
  for (std::string& arg : qt.platform) qt.argv.push_back(arg.data());
  qt.argc = static_cast<int>(qt.argv.size());
  qt.argv.push_back(nullptr);
  return qt;
}

// Runs build_app_config on a thread of its own with an 8 MiB stack and waits for it.
Result<AppConfig> build_config_on_big_stack() {
  struct Job {
    std::optional<Result<AppConfig>> out;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, CONFIG_STACK_BYTES);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        static_cast<Job*>(p)->out.emplace(build_app_config());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (created != 0) return Error{std::string("fil de configuration impossible : ") + std::strerror(created)};
  pthread_join(thread, nullptr);
  return std::move(*job.out);
}

// Runs `work` on a thread of its own and returns its result; the GUI thread meanwhile goes on
// with its events (the page loading, the credential store's answers) in a local loop.
template <class F>
auto beside_events(F work) -> decltype(work()) {
  std::optional<decltype(work())> out;
  QEventLoop loop;
  std::thread thread([&] {
    out.emplace(work());
    post_to(&loop, [&loop] { loop.quit(); });
  });
  loop.exec();
  thread.join();
  return std::move(*out);
}

QIcon window_icon(const AppConfig& config) {
  QIcon icon;
  for (const QImage& image : config.icons) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

Result<std::filesystem::path> app_folder(QStandardPaths::StandardLocation where, const QString& id) {
  const QString base = QStandardPaths::writableLocation(where);
  if (base.isEmpty()) return Error{"dossier introuvable pour " + id.toStdString()};
  return std::filesystem::path((base + "/" + id).toStdString());
}

std::string current_dir() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// The X11 grab; in a Wayland session, with the desktop portal beside it. What the portal refuses
// later becomes the hotkey error the settings form shows.
std::unique_ptr<GlobalShortcuts> make_shortcuts(Shell& shell) {
  const auto on_press = [&shell](bool pressed) { return on_hotkey(shell, pressed); };
  auto x11 = std::make_unique<X11Shortcuts>(on_press);
  if (!is_wayland_session(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"))) return x11;
  auto portal = std::make_unique<PortalShortcuts>(on_press, [&shell](const std::string& reason) {
    if (!shell.core) return;
    const std::string hotkey = shell.core->settings.lock()->hotkey;
    *shell.core->hotkey_error.lock() = hotkey_unavailable(hotkey, reason);
  });
  return std::make_unique<WaylandShortcuts>(std::move(x11), std::move(portal));
}

// Ends the program once the event loop is over: the exit hooks run, no child outlives the
// program, the webview goes before the application, and the process ends without running
// destructors that detached worker threads might still need.
[[noreturn]] void end_process(Shell& shell, int code) {
  for (auto& hook : shell.exit_hooks) hook();
  shell.processes.end_all(CHILDREN_GRACE);
  if (shell.shortcuts) shell.shortcuts->unregister_all();
  shell.tray.reset();
  shell.warm_up.reset();
  shell.window.reset();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace

Result<bool> setup_app(Shell& shell) {
  const QString app_id = QString::fromLatin1(APP_ID);
  auto config_dir = app_folder(QStandardPaths::GenericConfigLocation, app_id);
  if (!config_dir) return Error{config_dir.error()};
  auto data_dir = app_folder(QStandardPaths::GenericDataLocation, app_id);
  if (!data_dir) return Error{data_dir.error()};

  shell.tokens = std::make_unique<TokenKeeper>(shell.credentials);
  // Files and the database are read off the GUI thread, which keeps the web engine going: the
  // page loads meanwhile, as it already did while the credential store was asked.
  const Facilities facilities = facilities_of(shell);
  auto built = beside_events([&] { return build_core(*config_dir, *data_dir, facilities); });
  if (!built) return Error{built.error()};

  shell.core = built->core;
  shell.exit_hooks.push_back([&shell] { stop_phone_on_exit(shell.core.get()); });
  add_core_commands(*shell.dispatcher, shell.core);
  add_window_commands(shell);

  const std::string hotkey = shell.core->settings.lock()->hotkey;
  if (auto error = apply_hotkey(*shell.shortcuts, hotkey)) *shell.core->hotkey_error.lock() = std::move(*error);

  // The worker threads, in order: model preload, index loop, sync loop, reminder loop.
  start_model_preload(shell.core);
  start_index_loop(shell.core);
  shell.workers = start_workers(*built);

  if (auto tray = build_tray(shell); !tray) return Error{tray.error()};
  if (!started_hidden(shell.args)) start_welcome_thread(shell);
  // A hidden start shows nothing: its launcher is told at once.
  else for (const std::string& id : std::exchange(shell.startup_ids, {})) complete_startup(id, shell.window->winId());
  return true;
}

int app_main(int argc, char** argv) {
  auto& shell = *new Shell;  // never freed: see Shell
  shell.args.assign(argv, argv + argc);
  const std::string startup_id = take_startup_id();  // before Qt reads it

  // The application builder. The web engine's own report of its GL set-up is not the
  // program's to print; QT_LOGGING_RULES can still ask for it.
  QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
  register_asset_scheme();
  // The bar is a small panel, composed in software: by Qt's software scene graph and, without
  // OpenGL on X11, by the web engine too. With GL, the engine loads the GL driver at start (a
  // shader compiler with a software GL) and the first show makes a context and compiles its
  // programs: tens of MiB, and tens of ms at start and over 100 at that show. Qt reads the
  // variable while the application is made; it is gone before any program is started, and a
  // choice of the user's own stands.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  const bool gl_ours = !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
  if (gl_ours) qputenv("QT_XCB_GL_INTEGRATION", "none");
  qt_message_handler = qInstallMessageHandler(start_failure_handler);
  auto platform = choose_qt_platform(probe_displays());
  if (!platform) fail_start(platform.error());
  QtArguments& qt = qt_arguments(argc, argv, *platform);
  shell.app = new QApplication(qt.argc, qt.argv.data());
  if (gl_ours) qunsetenv("QT_XCB_GL_INTEGRATION");
  shell.app->setQuitOnLastWindowClosed(false);
  auto key = make_invoke_key(shell.random);
  if (!key) fail_start("source aléatoire illisible");
  shell.invoke_key = std::move(*key);

  // Facilities, in order: single instance first, so that a second start ends here.
  auto role = SingleInstance::start(
      shell.args, current_dir(), startup_id,
      [&shell](const std::vector<std::string>& args, const std::string& cwd, const std::string& id) {
        on_second_instance(shell, args, cwd, id);
      },
      shell.single_instance);
  if (!role) fail_start(role.error());
  if (*role == SingleInstance::Role::handed_over) std::_Exit(0);
  if (!startup_id.empty()) shell.startup_ids.push_back(startup_id);  // completed when the bar shows
  if (auto caught = quit_on_exit_signals(shell); !caught) fail_start(caught.error());
  shell.autostart = std::make_unique<XdgAutostart>(XdgAutostart::default_entry_path(),
                                                   QCoreApplication::applicationFilePath().toStdString());
  (void)shell.autostart->follow_program();  // a start that cannot rewrite it still starts
  shell.shortcuts = make_shortcuts(shell);

  shell.dispatcher = std::make_unique<Dispatcher>(shell.pool);

  auto config = build_config_on_big_stack();
  if (!config) {
    std::cerr << config.error() << std::endl;
    std::_Exit(EXIT_START_FAILURE);
  }
  shell.config = std::move(*config);

  // The application: its default icon and the bar window, hidden, its page loading.
  QCoreApplication::setApplicationName(shell.config.product_name);
  QCoreApplication::setApplicationVersion(QString::fromLatin1(APP_VERSION));
  QGuiApplication::setApplicationDisplayName(shell.config.product_name);
  QGuiApplication::setWindowIcon(window_icon(shell.config));
  shell.bridge = std::make_unique<Bridge>(shell.invoke_key, *shell.dispatcher, [&shell](int w, int h) {
    if (BarWindow* window = bar_window(shell)) window->set_logical_size(w, h);
  });
  shell.events.attach(shell.bridge.get());
  shell.window = std::make_unique<BarWindow>(shell.config, *shell.bridge);
  shell.window->on_close = [&shell] { quit_app(shell); };
  // Once the page has loaded, the first show's cost is paid while nobody waits for it.
  shell.warm_up = std::make_unique<FirstShowWarmUp>(*shell.window);
  QObject::connect(shell.window->page(), &QWebEnginePage::loadFinished, shell.warm_up.get(),
                   [&shell] { shell.warm_up->start(); });
  qInstallMessageHandler(run_message_handler);

  if (auto setup = setup_app(shell); !setup) {
    std::cerr << setup.error() << std::endl;
    end_process(shell, EXIT_SETUP_FAILURE);
  }
  shell.bridge->open_commands();
  end_process(shell, shell.app->exec());
}

}  // namespace oskelt
