#pragma once
// The server's plug-in documents as the client reads them: the list of plug-ins (request 4130)
// and the statistics (request 4131) turned into the body of a report.

#include <string>
#include <vector>

#include "base/T_Common.h"

namespace korvi {

struct TPluginRec {
  std::string Id;  // a GUID in braces
  std::string ModuleName;
  std::string Status;
  TVersion Version;
  bool AutoRun = false;
  bool Active = false;
};

// The plug-ins of a list document: one per child of the root. A missing or unreadable Boolean is
// false. False for a text that is no XML document.
bool ParsePluginList(const std::string& aXml, std::vector<TPluginRec>& aPlugins);
// The report's body of a statistics document: a child named "P" and a digit is a module's block,
// any other child one line. Captions and values are escaped. False for a text that is no XML.
bool PluginStatisticsHtml(const std::string& aXml, std::vector<std::string>& aLines);

}  // namespace korvi
