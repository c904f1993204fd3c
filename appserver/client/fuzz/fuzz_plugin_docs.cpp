// The server's plug-in documents read from any text: the list gives one plug-in per child of the
// root, and the statistics report carries no mark-up of the document's own (every caption and
// value escaped), whatever the text holds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appserver/client/R_PluginDocs.h"
#include "base/T_Xml.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string text(reinterpret_cast<const char*>(aData), aSize);
  std::vector<TPluginRec> plugins;
  if (ParsePluginList(text, plugins)) {
    Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
    if (!doc->LoadFromXml(text) || static_cast<std::size_t>(doc->DocumentElement()->ChildCount()) != plugins.size()) {
      std::fprintf(stderr, "fuzz_plugin_docs: the list does not follow the document's children\n");
      std::abort();
    }
  }
  std::vector<std::string> lines;
  if (!PluginStatisticsHtml(text, lines)) return 0;
  std::string body;
  for (const std::string& l : lines) body += l;
  // Only the report's own tags may remain.
  static const char* const kPluginDocsTags[] = {"<h1>", "</h1>", "<p>", "</p>", "<u>", "</u>", "<b>", "</b>", "<br>"};
  for (const char* tag : kPluginDocsTags)
    for (std::size_t at; (at = body.find(tag)) != std::string::npos;) body.erase(at, std::string(tag).size());
  if (body.find_first_of("<>\"") != std::string::npos) {
    std::fprintf(stderr, "fuzz_plugin_docs: unescaped text in the statistics report\n");
    std::abort();
  }
  return 0;
}
