#pragma once
// The identification window's page of a WMS answer: the GetFeatureInfo answer an identification
// object carries, written to the program's private temporary folder as "WmsFeatureInfo" with the
// extension of its format and shown from there. An HTML answer is shown as a text document, never
// run as a web page: no scripts, no links followed, nothing fetched from the network.

#include <QTextBrowser>

#include <string>

#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

// ".html" for "text/html", ".xml" for "text/xml", ".txt" for anything else.
std::string WmsFeatureInfoExtension(const std::string& Mime);

class TWmsIdentFrame : public TIdentFrame {
public:
  explicit TWmsIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QTextBrowser* WebBrowser = nullptr;
  // The file the last answer was written to.
  std::string FileName;
};

// Registers the page for the layer kind with the window (false: removes it).
void RegisterWmsIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
