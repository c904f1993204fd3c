#pragma once
// The about box: the program's name, version and copyright, the platform it runs on and the
// server it is connected to, and the release notes of this system.

#include <string>
#include <vector>

#include <QDialog>

namespace korvi {

struct TReleaseNote {
  std::string Version;
  std::string Date;  // dd.mm.yyyy
  std::string Text;
};
// The release notes of this system, newest first.
const std::vector<TReleaseNote>& ReleaseNotes();

// "Linux <release> (<distribution>)" of the running system: uname and os-release.
std::string PlatformText();

class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  // ServerText: what the application-server client says of its server (empty when none).
  TfrmAbout(QWidget* Owner, const std::string& AppTitle, const std::string& ServerText);
  static void Execute(const std::string& AppTitle, const std::string& ServerText);
};

}  // namespace korvi
