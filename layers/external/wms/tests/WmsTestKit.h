#pragma once
// What the WMS tests share: a scripted HTTP server on the loopback (each request's path and query
// recorded, each answer given by the test, or no answer at all), the MapServer test server
// (tests/wms_test_server.sh), a map canvas over an image, and a service with a level tree.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "layers/external/wms/S_LayerWmsCfg.h"
#include "mapview/T_MapCanvasWindow.h"

namespace korvi::wmstest {

struct TAnswer {
  int Status = 200;
  std::string ContentType = "text/xml";
  std::string Body;
  bool Stall = false;  // accept, read the request and never answer
};

// One request at a time, on its own thread; the answers come from a function of the target.
class TScriptedServer {
public:
  explicit TScriptedServer(std::function<TAnswer(const std::string& Target)> Answer) : FAnswer(std::move(Answer)) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    ::listen(FSocket, 16);
    FThread = std::thread([this] { Run(); });
  }
  ~TScriptedServer() {
    FStop = true;
    FThread.join();
    ::close(FSocket);
  }
  std::string Url(const std::string& Path = "/wms") const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }
  std::vector<std::string> Targets() {
    std::lock_guard<std::mutex> g(FMutex);
    return FTargets;
  }

private:
  void Run() {
    std::vector<int> stalled;
    while (!FStop) {
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(FSocket, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      const std::size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
      const std::string target = sp1 == std::string::npos || sp2 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
      {
        std::lock_guard<std::mutex> g(FMutex);
        FTargets.push_back(target);
        FHeaders.push_back(request);
      }
      const TAnswer a = FAnswer(target);
      if (a.Stall) {
        stalled.push_back(c);
        continue;
      }
      std::string head = "HTTP/1.1 " + std::to_string(a.Status) + (a.Status == 200 ? " OK" : " Chyba") +
                         "\r\nContent-Type: " + a.ContentType + "\r\nContent-Length: " + std::to_string(a.Body.size()) +
                         "\r\nConnection: close\r\n\r\n";
      const std::string all = head + a.Body;
      std::size_t sent = 0;
      while (sent < all.size()) {
        const ssize_t n = ::write(c, all.data() + sent, all.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
    for (int c : stalled) ::close(c);
  }

  std::function<TAnswer(const std::string&)> FAnswer;
  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::mutex FMutex;
  std::vector<std::string> FTargets;

public:
  std::vector<std::string> FHeaders;
};

// The MapServer test server, started once per test program; Port 0 when it cannot run.
struct TMapServer {
  int Port = 0;
  std::string Pid;
  std::string Folder;
  std::string Reason;
  int ExitCode = 0;
  std::string Url(const std::string& Path = "/wms.cgi") const {
    return "http://127.0.0.1:" + std::to_string(Port) + Path;
  }
};
TMapServer& MapServer();
void StopMapServer();

// One metre per pixel at 96 dpi, and the centre of the test server's data.
inline constexpr double MetrePerPixel = 96 / 0.0254;
inline const TMapCoordF Centre{743000, 1043000};

// A canvas over an image of Width × Height, 96 dpi, the view centred at Centre (grid Y, X).
struct TCanvasImage {
  QImage Map, Ident;
  Ref<TMapCanvasWindow> Canvas;
  std::vector<TSnapInfo> Snaps;
  TCanvasImage(int Width, int Height, const TMapCoordF& Centre, double Scale) {
    Map = QImage(Width, Height, QImage::Format_ARGB32);
    Map.fill(0xFFFFFFFF);
    Ident = QImage(Width, Height, QImage::Format_ARGB32);
    Ident.fill(0xFF000000);
    Canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, Map, Ident, [this](const TSnapInfo& I) {
      Snaps.push_back(I);
      return static_cast<int>(Snaps.size());
    });
    Canvas->SetBkColor(0xFFFFFFFFu);
    Canvas->Projection()->SetProjection(96, Centre, Scale, 0);
  }
};

// A service over Url whose root "korvi_test" has the group "zelen" with "travniky" and "stromy"
// (both queryable) and the named leaf "zive_ploty", in the version given.
Ref<IWmsServiceCfg> TestService(const std::string& Name, const std::string& Url, const std::string& Version);

// The root-mean-square error of two pictures as ImageMagick's compare measures it (0 to 1); a
// negative value when compare cannot run.
double CompareRmse(const std::string& A, const std::string& B);

}  // namespace korvi::wmstest
