#include "ui/R_Res.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPixmap>
#include <QResource>
#include <QWidget>

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/R_Common.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"

namespace korvi {

namespace {

struct TResLibrary {
  TResourceModule Module;
  const char* Root;  // where the file's resources are mapped
  std::string File;  // the registered file; empty when none
};

TResLibrary ResLibraries[] = {
    {TResourceModule::rmExeLibrary, "/korvi-exe-library", {}},
    {TResourceModule::rmCommLibrary, "/korvi-comm-library", {}},
};
const char* BuiltinRoot = "/korvi/res";

QString ResPath(const char* root, const std::string& Type, const std::string& Name) {
  return QStringLiteral(":") + root + "/" + QString::fromStdString(Type) + "/" + QString::fromStdString(Name);
}

std::string FileNamePart(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The name without its extension (the part from the last "." of the file name on).
std::string WithoutExt(const std::string& name) {
  auto p = name.find_last_of('.');
  return p == std::string::npos || p == 0 ? name : name.substr(0, p);
}

bool HasExt(const std::string& name) {
  auto p = name.find_last_of('.');
  return p != std::string::npos && p != 0;
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  std::string s(buf, static_cast<std::size_t>(n));
  const std::string deleted = " (deleted)";
  if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
    s.resize(s.size() - deleted.size());
  return s;
}

bool OwnedByUser(int pid) {
  struct stat st;
  std::string dir = "/proc/" + std::to_string(pid);
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

// Every process of the user with the full path of its executable.
std::vector<std::pair<std::string, int>> UserProcesses() {
  std::vector<std::pair<std::string, int>> list;
  DIR* d = ::opendir("/proc");
  if (!d) return list;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != 0) continue;
    if (!OwnedByUser(static_cast<int>(pid))) continue;
    std::string exe = ReadLink("/proc/" + std::to_string(pid) + "/exe");
    if (exe.empty()) continue;
    list.emplace_back(exe, static_cast<int>(pid));
  }
  ::closedir(d);
  return list;
}

// Ended: gone, or a zombie waiting for its parent.
bool ProcessEnded(int pid) {
  if (::kill(pid, 0) != 0) return true;
  QFile f(QString("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  QByteArray s = f.readAll();
  int p = s.lastIndexOf(')');
  return p >= 0 && p + 2 < s.size() && (s[p + 2] == 'Z' || s[p + 2] == 'X');
}

}  // namespace

void LoadResourceLibraries(const std::string& ExeLibraryFile, const std::string& CommLibraryFile) {
  FreeResourceLibraries();
  std::string exeFile = ExeLibraryFile.empty() ? MainModuleNameExt(".rcc") : ExeLibraryFile;
  std::string commFile = CommLibraryFile;
  if (commFile.empty()) {
    QFileInfo exe(QString::fromStdString(MainModuleName()));
    commFile = (exe.absolutePath() + "/" + QFileInfo(CommLibraryName).completeBaseName() + ".rcc").toStdString();
  }
  const std::string files[] = {exeFile, commFile};
  for (int i = 0; i < 2; ++i) {
    QString f = QString::fromStdString(files[i]);
    if (QFile::exists(f) && QResource::registerResource(f, ResLibraries[i].Root))
      ResLibraries[i].File = files[i];
  }
}

void FreeResourceLibraries() {
  for (auto& lib : ResLibraries) {
    if (!lib.File.empty()) QResource::unregisterResource(QString::fromStdString(lib.File), lib.Root);
    lib.File.clear();
  }
}

bool ResourceModuleLoaded(TResourceModule Module) {
  if (Module == TResourceModule::rmExecutable) return true;
  for (const auto& lib : ResLibraries)
    if (lib.Module == Module) return !lib.File.empty();
  return false;
}

TResourceModule FindResourceModule(const std::string& Name, const std::string& Type, std::string& ResInfo) {
  ResInfo.clear();
  if (Name.empty()) return TResourceModule::rmNone;
  // Resource names are not case-sensitive: they are kept in upper case.
  const std::string names[] = {Name, UpperCase(Name)};
  for (const auto& lib : ResLibraries) {
    if (lib.File.empty()) continue;
    for (const auto& n : names) {
      QString p = ResPath(lib.Root, Type, n);
      if (QFile::exists(p)) {
        ResInfo = p.toStdString();
        return lib.Module;
      }
    }
  }
  for (const auto& n : names) {
    QString p = ResPath(BuiltinRoot, Type, n);
    if (QFile::exists(p)) {
      ResInfo = p.toStdString();
      return TResourceModule::rmExecutable;
    }
  }
  return TResourceModule::rmNone;
}

bool LoadResourceBytes(const std::string& Name, const std::string& Type, std::string& Bytes) {
  Bytes.clear();
  std::string path;
  if (FindResourceModule(Name, Type, path) == TResourceModule::rmNone) return false;
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray data = f.readAll();
  Bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

bool LoadResourceStream(const std::string& Name, TStream& Stream) {
  Stream.SetSize(0);
  Stream.SetPosition(0);
  std::string bytes;
  if (LoadResourceBytes(Name, RT_RCDATA, bytes) && !bytes.empty()) {
    Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Stream.SetPosition(0);
  }
  return Stream.Size() > 0;
}

bool LoadResourceStream(const std::string& Name, const Ref<IStream>& Stream) {
  if (!Stream) return false;
  Stream->SetSize(0);
  Stream->Seek(0, STREAM_SEEK_SET, nullptr);
  std::string bytes;
  if (LoadResourceBytes(Name, RT_RCDATA, bytes) && !bytes.empty()) {
    std::uint32_t written = 0;
    Stream->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
    Stream->Seek(0, STREAM_SEEK_SET, nullptr);
  }
  return GetStreamSize(Stream) > 0;
}

bool LoadResourceBitmap(const std::string& ResName, QImage& Bitmap) {
  std::string bytes;
  if (LoadResourceBytes(ResName, RT_BITMAP, bytes)) {
    Bitmap = QImage::fromData(QByteArray::fromStdString(bytes));
    return true;
  }
  if (!LoadResourceBytes(ResName, RT_RCDATA, bytes) || bytes.empty()) return false;
  Bitmap = QImage::fromData(QByteArray::fromStdString(bytes));
  return true;
}

int LoadCursorFile(const std::string& Name) {
  std::string bytes;
  if (!LoadResourceBytes(Name, RT_RCDATA, bytes) || bytes.empty()) return 0;
  QByteArray data = QByteArray::fromStdString(bytes);
  QImage img;
  int hotX = -1, hotY = -1;
  const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
  if (data.size() >= 22 && b[0] == 0 && b[1] == 0 && b[2] == 2 && b[3] == 0) {
    // A cursor file: the first entry's hot spot; the picture read by the ICO reader.
    hotX = b[10] | (b[11] << 8);
    hotY = b[12] | (b[13] << 8);
    QBuffer buf(&data);
    QImageReader reader(&buf, "cur");
    img = reader.read();
  }
  if (img.isNull()) img = QImage::fromData(data);
  if (img.isNull()) return 0;
  if (hotX < 0) {
    hotX = img.width() / 2;
    hotY = img.height() / 2;
  }
  int id = 100;
  while (id <= 32767 && CursorTableHas(id)) ++id;
  if (id > 32767) throw EOutOfResources("Nelze zavést kursor");
  SetCursorTableEntry(id, QCursor(QPixmap::fromImage(img), hotX, hotY));
  return id;
}

std::string GetTempDir() {
  QString t = QDir::tempPath();
  if (t.isEmpty()) return {};
  if (!t.endsWith('/')) t += '/';
  return t.toStdString();
}

std::string MainModuleName() {
  std::string exe = ReadLink("/proc/self/exe");
  if (exe.empty() && QCoreApplication::instance())
    exe = QCoreApplication::applicationFilePath().toStdString();
  return exe;
}

std::string MainModuleNameExt(const std::string& Ext) {
  std::string name = MainModuleName();
  auto slash = name.find_last_of('/');
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) name.resize(dot);
  return name + Ext;
}

TFileVersionNumbers GetFileVersionNumbers(const std::string& FileName) {
  TFileVersionNumbers v;
  if (FileName.empty() || FileName != MainModuleName() || !QCoreApplication::instance()) return v;
  QStringList parts = QCoreApplication::applicationVersion().split('.');
  std::uint16_t* fields[] = {&v.Major, &v.Minor, &v.Release, &v.Build};
  for (int i = 0; i < 4 && i < parts.size(); ++i) *fields[i] = static_cast<std::uint16_t>(parts[i].toUInt());
  return v;
}

std::string GetWindowsUserName() {
  std::string name;
  char buf[4096];
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof(buf), &found) == 0 && found && found->pw_name) name = found->pw_name;
  if (name.empty()) {
    if (const char* user = ::getenv("USER")) name = user;
  }
  if (name.size() > 255) name.resize(255);
  return name;
}

void ListProcesses(TProcessList& List, const std::string& ExeName) {
  List.clear();
  const std::string wanted = WithoutExt(ExeName);
  for (const auto& [exe, pid] : UserProcesses()) {
    std::string name = FileNamePart(exe);
    if (!ExeName.empty() && !SameText(WithoutExt(name), wanted)) continue;
    List.emplace_back(name, pid);
  }
}

std::vector<int> OtherInstanceIds() {
  std::vector<int> ids;
  const std::string self = MainModuleName();
  const int me = static_cast<int>(::getpid());
  for (const auto& [exe, pid] : UserProcesses())
    if (pid != me && exe == self) ids.push_back(pid);
  return ids;
}

bool TerminateOtherInstances() {
  bool all = true;
  for (int pid : OtherInstanceIds())
    if (!TerminateProcessById(pid)) all = false;
  return all;
}

int FindProcessByExeName(const std::string& ExeName) {
  if (ExeName.empty()) return 0;
  const bool withExt = HasExt(ExeName);
  for (const auto& [exe, pid] : UserProcesses()) {
    std::string name = FileNamePart(exe);
    if (withExt ? SameText(name, ExeName) : SameText(WithoutExt(name), ExeName)) return pid;
  }
  return 0;
}

bool ProcessRunning(const std::string& ExeName) { return FindProcessByExeName(ExeName) != 0; }

void TerminateProcessByExeName(const std::string& ExeName) {
  int pid = FindProcessByExeName(ExeName);
  if (pid != 0) TerminateProcessById(pid);
}

bool TerminateProcessById(int ProcessId) {
  if (ProcessId <= 0 || ProcessId == static_cast<int>(::getpid())) return false;
  if (!OwnedByUser(ProcessId)) return false;
  if (::kill(ProcessId, SIGTERM) != 0) return false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!ProcessEnded(ProcessId) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!ProcessEnded(ProcessId)) ::kill(ProcessId, SIGKILL);
  return true;
}

namespace {

struct TKeyMap {
  int VirtualKey;
  int ScanCode;
  int QtKey;
};

// Virtual keys of the original platform with their set-1 scan codes.
const TKeyMap KeyMap[] = {
    {8, 14, Qt::Key_Backspace}, {9, 15, Qt::Key_Tab},      {13, 28, Qt::Key_Return},
    {16, 42, Qt::Key_Shift},    {17, 29, Qt::Key_Control}, {18, 56, Qt::Key_Alt},
    {27, 1, Qt::Key_Escape},    {32, 57, Qt::Key_Space},   {33, 73, Qt::Key_PageUp},
    {34, 81, Qt::Key_PageDown}, {35, 79, Qt::Key_End},     {36, 71, Qt::Key_Home},
    {37, 75, Qt::Key_Left},     {38, 72, Qt::Key_Up},      {39, 77, Qt::Key_Right},
    {40, 80, Qt::Key_Down},     {45, 82, Qt::Key_Insert},  {46, 83, Qt::Key_Delete},
    {48, 11, Qt::Key_0}, {49, 2, Qt::Key_1}, {50, 3, Qt::Key_2}, {51, 4, Qt::Key_3},
    {52, 5, Qt::Key_4},  {53, 6, Qt::Key_5}, {54, 7, Qt::Key_6}, {55, 8, Qt::Key_7},
    {56, 9, Qt::Key_8},  {57, 10, Qt::Key_9},
    {65, 30, Qt::Key_A}, {66, 48, Qt::Key_B}, {67, 46, Qt::Key_C}, {68, 32, Qt::Key_D},
    {69, 18, Qt::Key_E}, {70, 33, Qt::Key_F}, {71, 34, Qt::Key_G}, {72, 35, Qt::Key_H},
    {73, 23, Qt::Key_I}, {74, 36, Qt::Key_J}, {75, 37, Qt::Key_K}, {76, 38, Qt::Key_L},
    {77, 50, Qt::Key_M}, {78, 49, Qt::Key_N}, {79, 24, Qt::Key_O}, {80, 25, Qt::Key_P},
    {81, 16, Qt::Key_Q}, {82, 19, Qt::Key_R}, {83, 31, Qt::Key_S}, {84, 20, Qt::Key_T},
    {85, 22, Qt::Key_U}, {86, 47, Qt::Key_V}, {87, 17, Qt::Key_W}, {88, 45, Qt::Key_X},
    {89, 21, Qt::Key_Y}, {90, 44, Qt::Key_Z},
    {112, 59, Qt::Key_F1}, {113, 60, Qt::Key_F2}, {114, 61, Qt::Key_F3}, {115, 62, Qt::Key_F4},
    {116, 63, Qt::Key_F5}, {117, 64, Qt::Key_F6}, {118, 65, Qt::Key_F7}, {119, 66, Qt::Key_F8},
    {120, 67, Qt::Key_F9}, {121, 68, Qt::Key_F10}, {122, 87, Qt::Key_F11}, {123, 88, Qt::Key_F12},
};

}  // namespace

void SendKeyStroke(int VirtualKey, int ScanCode, bool Down) {
  const TKeyMap* key = nullptr;
  for (const auto& k : KeyMap) {
    if ((VirtualKey != -1 && k.VirtualKey == VirtualKey) || (VirtualKey == -1 && ScanCode != -1 && k.ScanCode == ScanCode)) {
      key = &k;
      break;
    }
  }
  if (!key) return;  // neither code known
  QWidget* target = QApplication::focusWidget();
  if (!target) return;
  QString text;
  if ((key->VirtualKey >= 48 && key->VirtualKey <= 57) || (key->VirtualKey >= 65 && key->VirtualKey <= 90))
    text = QString(QChar(key->VirtualKey)).toLower();
  else if (key->VirtualKey == 32)
    text = " ";
  QKeyEvent* e = new QKeyEvent(Down ? QEvent::KeyPress : QEvent::KeyRelease, key->QtKey, Qt::NoModifier, text);
  QCoreApplication::postEvent(target, e);
}

void TypeTextToStartMenu(const std::string& Text, int DelayMs) {
  // Only the Windows 8 start screen takes typed program names; this system has none.
}

}  // namespace korvi
