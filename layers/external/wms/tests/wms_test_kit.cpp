#include "layers/external/wms/tests/WmsTestKit.h"

#include <cstdlib>
#include <sstream>

#include "cmake/ProgramPaths.h"

namespace korvi::wmstest {

namespace {

std::string WmsKitRun(const std::string& Command, int& Code) {
  std::string out;
  FILE* p = ::popen(Command.c_str(), "r");
  if (!p) {
    Code = -1;
    return out;
  }
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = ::pclose(p);
  Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace

TMapServer& MapServer() {
  static TMapServer server;
  static bool started = false;
  if (started) return server;
  started = true;
  char folder[] = "/tmp/korvi-wms-XXXXXX";
  if (!::mkdtemp(folder)) {
    server.Reason = "no temporary folder";
    return server;
  }
  server.Folder = folder;
  const std::string script = std::string(KORVI_TEST_DATA) + "/wms_test_server.sh";
  int code = 0;
  const std::string out = WmsKitRun("bash '" + script + "' start '" + server.Folder + "' 2>&1", code);
  server.ExitCode = code;
  if (code != 0) {
    server.Reason = out;
    return server;
  }
  std::istringstream in(out);
  in >> server.Port >> server.Pid;
  std::atexit(StopMapServer);
  return server;
}

void StopMapServer() {
  TMapServer& s = MapServer();
  if (s.Folder.empty()) return;
  int code = 0;
  WmsKitRun("bash '" + std::string(KORVI_TEST_DATA) + "/wms_test_server.sh' stop '" + s.Folder + "'", code);
  WmsKitRun("rm -rf '" + s.Folder + "'", code);
  s.Folder.clear();
}

Ref<IWmsServiceCfg> TestService(const std::string& Name, const std::string& Url, const std::string& Version) {
  Ref<IWmsServiceCfg> s = MakeRef<TWmsServiceCfg>();
  s->SetUse(true);
  s->SetName(Name);
  s->SetCaption("Služba " + Name);
  s->SetVersion(Version);
  s->SetUrl(Url);
  s->SetCRSCode(ct5514);
  s->SetMapFormat(itPng);
  s->SetInfoFormat(ttHtml);
  s->SetTransparent(false);
  s->SetOpacity(255);
  s->SetGamma(1.0f);
  for (int w = 0; w < 4; ++w) {
    s->SetDraw(w, true);
    s->SetIdent(w, true);
  }
  Ref<IWmsLevel> root = MakeRef<TWmsLevel>(nullptr);
  root->SetName("korvi_test");
  root->SetGroup(false);
  Ref<IWmsLevel> group = root->AddLevel();
  group->SetName("zelen");
  group->SetGroup(false);
  for (const char* n : {"travniky", "stromy"}) {
    Ref<IWmsLevel> l = group->AddLevel();
    l->SetName(n);
    l->SetGroup(false);
    l->SetIdentifiable(true);
  }
  Ref<IWmsLevel> hedge = root->AddLevel();
  hedge->SetName("zive_ploty");
  hedge->SetGroup(false);
  s->SetLevels(root);
  return s;
}

double CompareRmse(const std::string& A, const std::string& B) {
  int code = 0;
  // compare prints "absolute (normalised)" on stderr and ends 1 when the pictures differ.
  const std::string out = WmsKitRun("compare -metric RMSE '" + A + "' '" + B + "' null: 2>&1", code);
  if (code != 0 && code != 1) return -1;
  const std::size_t open = out.find('(');
  if (open == std::string::npos) return -1;
  return std::atof(out.c_str() + open + 1);
}

}  // namespace korvi::wmstest
