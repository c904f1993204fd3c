#include "shell/dialogs/R_UserIni.h"

#include <cstdlib>
#include <filesystem>

#include <QSettings>

namespace korvi {

std::string UserConfigDir() {
  if (const char* k = std::getenv("KORVI_CONFIG_HOME"); k && *k) return k;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/korvi";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/korvi";
}

std::string UserIniFileName() { return UserConfigDir() + "/korvi.ini"; }

QVariant ReadUserIni(const std::string& Key, const QVariant& Default) {
  QSettings s(QString::fromStdString(UserIniFileName()), QSettings::IniFormat);
  return s.value(QString::fromStdString(Key), Default);
}

bool UserIniExists(const std::string& Key) {
  QSettings s(QString::fromStdString(UserIniFileName()), QSettings::IniFormat);
  return s.contains(QString::fromStdString(Key));
}

bool WriteUserIni(const std::string& Key, const QVariant& Value) {
  std::error_code ec;
  std::filesystem::create_directories(UserConfigDir(), ec);
  QSettings s(QString::fromStdString(UserIniFileName()), QSettings::IniFormat);
  s.setValue(QString::fromStdString(Key), Value);
  s.sync();
  return s.status() == QSettings::NoError;
}

void RemoveUserIni(const std::string& Key) {
  QSettings s(QString::fromStdString(UserIniFileName()), QSettings::IniFormat);
  s.remove(QString::fromStdString(Key));
  s.sync();
}

}  // namespace korvi
