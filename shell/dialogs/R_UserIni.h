#pragma once
// The per-user settings file that stands in for the registry of the platform the design comes
// from: "$XDG_CONFIG_HOME/korvi/korvi.ini" (KORVI_CONFIG_HOME overrides the folder), keys named
// like the registry's ("Software/Qeld/<name>/<value>").

#include <string>

#include <QVariant>

namespace korvi {

std::string UserConfigDir();
std::string UserIniFileName();
// The value, or Default when the file or the key is missing.
QVariant ReadUserIni(const std::string& Key, const QVariant& Default = {});
bool UserIniExists(const std::string& Key);
// False when the file cannot be written (the caller goes on without it).
bool WriteUserIni(const std::string& Key, const QVariant& Value);
void RemoveUserIni(const std::string& Key);

}  // namespace korvi
