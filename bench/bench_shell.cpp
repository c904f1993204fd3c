// The program's start: time from the process start to the logged-in main window on the embedded
// default (a first start that makes the data folder and its first user, and a later start on the
// same folder), and one idle update of every command of the logged-in main window.
// Aims: a later start under 2 s, an idle update under 1 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include "cmake/ProgramPaths.h"
#include "mapview/Tb_View.h"
#include "mapview/Tb_ViewManager.h"
#include "modes/M_OMD.h"
#include "shell/gui/A_Gui.h"
#include "shell/gui/A_MapKernel.h"
#include "shell/gui/MapOMD.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/startup/MapInterface.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

struct TStartSandbox {
  TStartSandbox() {
    char tmpl[] = "/tmp/korvi-bench-start-XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/bin");
    fs::create_directories(Root + "/run");
    ::chmod((Root + "/run").c_str(), 0700);
    fs::copy_file(KORVI_PROGRAM, Root + "/bin/korvi");
    fs::copy_file(fs::path(KORVI_PROGRAM).parent_path() / "korvi.asc", Root + "/bin/korvi.asc");
  }
  ~TStartSandbox() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  void FreshData() {
    std::error_code ec;
    fs::remove_all(Root + "/data", ec);
    fs::remove(Root + "/bin/korvi.log", ec);
  }
  int LoggedInCount() const {
    std::ifstream f(Root + "/bin/korvi.log", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string log = ss.str();
    // "Hlavní okno přihlášeno" in the log's code page: the ASCII part names it uniquely.
    int n = 0;
    for (std::size_t p = log.find("okno p"); p != std::string::npos; p = log.find("okno p", p + 1)) ++n;
    return n;
  }
  // Starts the program, waits for its log-in, ends it; the seconds to the logged-in window.
  double StartOnce() {
    int before = LoggedInCount();
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "KORVI_SILENT=1", "HOME=" + Root,
                                    "XDG_DATA_HOME=" + Root + "/data", "XDG_CONFIG_HOME=" + Root + "/config",
                                    "XDG_RUNTIME_DIR=" + Root + "/run"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = Root + "/bin/korvi";
    char* argv[] = {exe.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()) != 0) return -1;
    posix_spawn_file_actions_destroy(&fa);
    double seconds = -1;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60)) {
      if (LoggedInCount() > before) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
  }
  std::string Root;
};

void BM_StartToLoggedInWindow_First(benchmark::State& State) {
  TStartSandbox box;
  for (auto _ : State) {
    box.FreshData();
    double s = box.StartOnce();
    if (s < 0) State.SkipWithError("the program did not log in");
    State.SetIterationTime(s);
  }
}
BENCHMARK(BM_StartToLoggedInWindow_First)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartToLoggedInWindow_Later(benchmark::State& State) {
  TStartSandbox box;
  box.FreshData();
  box.StartOnce();  // the first start makes the folder
  for (auto _ : State) {
    double s = box.StartOnce();
    if (s < 0) State.SkipWithError("the program did not log in");
    State.SetIterationTime(s);
  }
}
BENCHMARK(BM_StartToLoggedInWindow_Later)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleUpdateOfEveryCommand(benchmark::State& State) {
  auto reg = MakeRef<TMapInterface>();
  SetMapInterface(reg);
  auto* main = new TMapMainForm();
  main->show();
  auto gui = MakeRef<TMapGUI>(main);
  reg->Set(msGUI, gui);
  TMapGUI* g = gui.get();
  gui->RegisterToolBar(TTbMainMenu::StaticClassName, [](QWidget* o) { return new TTbMainMenu(o); });
  gui->RegisterToolBar(TTBView::StaticClassName, [](QWidget* o) { return new TTBView(o); });
  gui->RegisterToolBar(TTBViewManager::StaticClassName, [](QWidget* o) { return new TTBViewManager(o); });
  // The kernel asks the session's dispatcher, as in the program; no mode runs.
  Ref<IMapOMD> omd = MakeRef<TMapOMD>();
  reg->Set(msOMD, omd);
  TKernelModesOMD modes(omd);
  gui->RegisterActionModule(TMapKernelActions::StaticClassName, [g, &modes](QObject* o) {
    auto* k = new TMapKernelActions(o, g);
    k->Modes = &modes;
    return k;
  });
  gui->RegisterActionModule(TGuiActions::StaticClassName, [g](QObject* o) { return new TGuiActions(o, g); });
  gui->Activate();
  for (auto _ : State) gui->UpdateControls();
  State.counters["commands"] = static_cast<double>(gui->RegisteredActions().size());
  gui->Deactivate();
  reg->Set(msGUI, nullptr);
  reg->Set(msOMD, nullptr);
  gui = nullptr;
  delete main;
  SetMapInterface(nullptr);
}
BENCHMARK(BM_IdleUpdateOfEveryCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
