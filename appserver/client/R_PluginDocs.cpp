#include "appserver/client/R_PluginDocs.h"

#include <cctype>

#include "base/T_Xml.h"

namespace korvi {

namespace {

std::string PluginHtml(const std::string& aText) {
  std::string r;
  for (char c : aText) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

bool PluginBool(const Ref<IXmlNode>& aNode, const std::string& aName) {
  Ref<IXmlNode> n = aNode->Find(aName);
  if (!n) return false;
  std::string v = n->Value().AsString();
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v == "true" || v == "1" || v == "ano" || v == "yes";
}

std::string PluginText(const Ref<IXmlNode>& aNode, const std::string& aName) {
  Ref<IXmlNode> n = aNode->Find(aName);
  return n ? n->Value().AsString() : std::string();
}

std::string PluginCaption(const Ref<IXmlNode>& aNode) {
  std::string c = aNode->Caption();
  return c.empty() ? aNode->Name() : c;
}

}  // namespace

bool ParsePluginList(const std::string& aXml, std::vector<TPluginRec>& aPlugins) {
  aPlugins.clear();
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromXml(aXml) || !doc->DocumentElement()) return false;
  Ref<IXmlNode> root = doc->DocumentElement();
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> n = root->ChildNodes(i);
    TPluginRec p;
    p.Id = PluginText(n, "id");
    p.ModuleName = PluginText(n, "module-name");
    p.Version = TVersion::FromText(PluginText(n, "version"));
    p.AutoRun = PluginBool(n, "auto-run");
    p.Status = PluginText(n, "Status");
    p.Active = PluginBool(n, "active");
    aPlugins.push_back(std::move(p));
  }
  return true;
}

bool PluginStatisticsHtml(const std::string& aXml, std::vector<std::string>& aLines) {
  aLines.clear();
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("plugin-statistics");
  if (!doc->LoadFromXml(aXml) || !doc->DocumentElement()) return false;
  Ref<IXmlNode> root = doc->DocumentElement();
  aLines.push_back("<h1>Statistika zásuvných modulů</h1>");
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> n = root->ChildNodes(i);
    const std::string name = n->Name();
    if (name.size() >= 2 && name[0] == 'P' && std::isdigit(static_cast<unsigned char>(name[1]))) {
      aLines.push_back("<p>");
      aLines.push_back("<u>Modul:</u>");
      aLines.push_back("<b>&nbsp;&nbsp;" + PluginHtml(PluginCaption(n)) + "</b>");
      aLines.push_back("</p>");
      for (int k = 0; k < n->ChildCount(); ++k) {
        Ref<IXmlNode> item = n->ChildNodes(k);
        aLines.push_back("<p>");
        aLines.push_back("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + PluginHtml(PluginCaption(item)) + ":");
        aLines.push_back("&nbsp;&nbsp;" + PluginHtml(item->Value().AsString()));
        aLines.push_back("</p>");
      }
      aLines.push_back("<br>");
    } else {
      aLines.push_back("<p>");
      aLines.push_back(PluginHtml(PluginCaption(n)) + ":");
      aLines.push_back("<b>&nbsp;&nbsp;" + PluginHtml(n->Value().AsString()) + "</b>");
      aLines.push_back("</p>");
    }
  }
  return true;
}

}  // namespace korvi
