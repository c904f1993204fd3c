#include "printing/R_ReportTemplate.h"

#include <charconv>
#include <cmath>

#include "base/T_Xml.h"
#include "printing/R_ReportExpr.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

const char* const BandKeys[ReportBandKindCount] = {"title", "pageheader", "masterdata", "pagefooter", "summary"};
const char* const BandCaptions[ReportBandKindCount] = {"Titulek sestavy", "Záhlaví stránky", "Data",
                                                       "Zápatí stránky", "Souhrn"};
const char* const AlignKeys[] = {"left", "center", "right"};

// The shortest text that reads back as the same number.
std::string NumberText(double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

bool ReadNumber(const Ref<IXmlNode>& Node, const char* Name, double& Value, std::string& Error) {
  const TVariant v = Node->GetAttributes(Name);
  if (v.IsNull() || v.IsEmpty()) return true;  // the default stays
  const std::string text = v.AsString();
  double d = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d)) {
    Error = Format("Neplatné číslo \"%s\" v atributu %s", text, Name);
    return false;
  }
  Value = d;
  return true;
}

std::string Text(const Ref<IXmlNode>& Node, const char* Name, const std::string& Default = {}) {
  const TVariant v = Node->GetAttributes(Name);
  return v.IsNull() || v.IsEmpty() ? Default : v.AsString();
}

bool Flag(const Ref<IXmlNode>& Node, const char* Name) { return Text(Node, Name) == "1"; }

bool Inside(double Value, double Low, double High) { return Value >= Low && Value <= High; }

}  // namespace

const char* ReportBandKey(TReportBandKind Kind) { return BandKeys[Kind]; }
const char* ReportBandCaption(TReportBandKind Kind) { return BandCaptions[Kind]; }

const TReportBand* TReportTemplate::Band(TReportBandKind Kind) const {
  for (const TReportBand& b : Bands)
    if (b.Kind == Kind) return &b;
  return nullptr;
}

TReportBand* TReportTemplate::Band(TReportBandKind Kind) {
  for (TReportBand& b : Bands)
    if (b.Kind == Kind) return &b;
  return nullptr;
}

std::string ReportTemplateToXml(const TReportTemplate& T) {
  TXmlDocument doc("report");
  Ref<IXmlNode> root = doc.DocumentElement();
  root->SetAttributes("title", T.Title);
  auto page = MakeRef<TXmlNode>("page");
  page->SetAttributes("width", NumberText(T.PageWidth));
  page->SetAttributes("height", NumberText(T.PageHeight));
  page->SetAttributes("left", NumberText(T.MarginLeft));
  page->SetAttributes("top", NumberText(T.MarginTop));
  page->SetAttributes("right", NumberText(T.MarginRight));
  page->SetAttributes("bottom", NumberText(T.MarginBottom));
  root->Add(page);
  for (const TReportBand& b : T.Bands) {
    auto band = MakeRef<TXmlNode>("band");
    band->SetAttributes("kind", BandKeys[b.Kind]);
    band->SetAttributes("height", NumberText(b.Height));
    if (!b.DataSource.empty()) band->SetAttributes("datasource", b.DataSource);
    if (b.AutoColumns) band->SetAttributes("autocolumns", "1");
    if (b.Columns != 1) band->SetAttributes("columns", std::to_string(b.Columns));
    for (const TReportText& o : b.Objects) {
      auto t = MakeRef<TXmlNode>(o.Picture ? "picture" : "text");
      t->SetAttributes("name", o.Name);
      t->SetAttributes("left", NumberText(o.Left));
      t->SetAttributes("top", NumberText(o.Top));
      t->SetAttributes("width", NumberText(o.Width));
      t->SetAttributes("height", NumberText(o.Height));
      t->SetAttributes("font", o.Font.Name);
      t->SetAttributes("size", NumberText(o.Font.Size));
      t->SetAttributes("bold", o.Font.Bold ? "1" : "0");
      t->SetAttributes("italic", o.Font.Italic ? "1" : "0");
      t->SetAttributes("underline", o.Font.Underline ? "1" : "0");
      t->SetAttributes("align", AlignKeys[o.Align]);
      t->SetAttributes("wrap", o.WordWrap ? "1" : "0");
      t->SetAttributes("frame", std::to_string(o.Frame));
      t->SetAttributes("text", o.Text);
      band->Add(t);
    }
    root->Add(band);
  }
  // The document as its bytes: UTF-8 throughout, as the template files are.
  return doc.Bytes();
}

bool CheckReportTemplate(const TReportTemplate& T, std::string& Error) {
  if (!Inside(T.PageWidth, 20, 2000) || !Inside(T.PageHeight, 20, 2000)) {
    Error = "Rozměr stránky musí být mezi 20 a 2000 mm";
    return false;
  }
  if (T.MarginLeft < 0 || T.MarginTop < 0 || T.MarginRight < 0 || T.MarginBottom < 0 || T.ContentWidth() < 10 ||
      T.ContentHeight() < 10) {
    Error = "Okraje stránky nenechávají místo pro sestavu";
    return false;
  }
  if (T.Bands.size() > static_cast<std::size_t>(ReportMaxBands)) {
    Error = "Příliš mnoho pásů";
    return false;
  }
  std::size_t objects = 0;
  double fixed = 0;  // page header and footer appear on every page together with one data row
  for (const TReportBand& b : T.Bands) {
    if (!Inside(b.Height, 0, T.ContentHeight())) {
      Error = Format("Pás \"%s\" je vyšší než stránka", BandCaptions[b.Kind]);
      return false;
    }
    if (b.Columns < 1 || b.Columns > ReportMaxColumns || (b.Columns != 1 && b.Kind != rbMasterData)) {
      Error = Format("Pás \"%s\" má neplatný počet sloupců", BandCaptions[b.Kind]);
      return false;
    }
    // A tile takes its share of the width; its objects lie within it.
    const double width = T.ContentWidth() / b.Columns;
    if (b.Kind == rbPageHeader || b.Kind == rbPageFooter || b.Kind == rbMasterData) fixed += b.Height;
    objects += b.Objects.size();
    if (objects > static_cast<std::size_t>(ReportMaxObjects)) {
      Error = "Příliš mnoho objektů";
      return false;
    }
    for (const TReportText& o : b.Objects) {
      if (o.Left < 0 || o.Top < 0 || o.Width <= 0 || o.Height <= 0 || o.Left + o.Width > width + 0.01 ||
          o.Top + o.Height > b.Height + 0.01) {
        Error = Format("Objekt \"%s\" leží mimo svůj pás \"%s\"", o.Name, BandCaptions[b.Kind]);
        return false;
      }
      if (!Inside(o.Font.Size, 1, 200)) {
        Error = Format("Objekt \"%s\" má neplatnou velikost písma", o.Name);
        return false;
      }
      if (o.Frame < 0 || o.Frame > rfAll) {
        Error = Format("Objekt \"%s\" má neplatný rámeček", o.Name);
        return false;
      }
      TReportTextParts parts;
      std::string why;
      if (!ParseReportText(o.Text, parts, why)) {
        Error = Format("Objekt \"%s\": %s", o.Name, why);
        return false;
      }
    }
  }
  if (fixed > T.ContentHeight()) {
    Error = "Záhlaví, zápatí a řádek dat se nevejdou na stránku";
    return false;
  }
  return true;
}

bool ReportTemplateFromXml(const std::string& Xml, TReportTemplate& Template, std::string& Error) {
  Template = TReportTemplate();
  Error.clear();
  TReportTemplate t;
  auto doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromBytes(Xml) || !doc->DocumentElement() || doc->DocumentElement()->Name() != "report") {
    Error = "Šablona sestavy není platný dokument XML";
    return false;
  }
  const Ref<IXmlNode> root = doc->DocumentElement();
  t.Title = Text(root, "title");
  for (int i = 0; i < root->ChildCount(); ++i) {
    const Ref<IXmlNode> n = root->GetChildNodes(i);
    if (!n) continue;
    if (n->Name() == "page") {
      if (!ReadNumber(n, "width", t.PageWidth, Error) || !ReadNumber(n, "height", t.PageHeight, Error) ||
          !ReadNumber(n, "left", t.MarginLeft, Error) || !ReadNumber(n, "top", t.MarginTop, Error) ||
          !ReadNumber(n, "right", t.MarginRight, Error) || !ReadNumber(n, "bottom", t.MarginBottom, Error))
        return false;
      continue;
    }
    if (n->Name() != "band") {
      Error = Format("Neznámý prvek šablony \"%s\"", n->Name());
      return false;
    }
    if (t.Bands.size() >= static_cast<std::size_t>(ReportMaxBands)) {
      Error = "Příliš mnoho pásů";
      return false;
    }
    TReportBand band;
    const std::string kind = Text(n, "kind");
    int k = 0;
    while (k < ReportBandKindCount && kind != BandKeys[k]) ++k;
    if (k == ReportBandKindCount) {
      Error = Format("Neznámý druh pásu \"%s\"", kind);
      return false;
    }
    band.Kind = static_cast<TReportBandKind>(k);
    if (!ReadNumber(n, "height", band.Height, Error)) return false;
    band.DataSource = Text(n, "datasource");
    band.AutoColumns = Flag(n, "autocolumns");
    {
      const std::string cols = Text(n, "columns", "1");
      const auto r = std::from_chars(cols.data(), cols.data() + cols.size(), band.Columns);
      if (r.ec != std::errc() || r.ptr != cols.data() + cols.size()) {
        Error = Format("Neplatný počet sloupců \"%s\"", cols);
        return false;
      }
    }
    for (int j = 0; j < n->ChildCount(); ++j) {
      const Ref<IXmlNode> o = n->GetChildNodes(j);
      if (!o) continue;
      if (o->Name() != "text" && o->Name() != "picture") {
        Error = Format("Neznámý objekt pásu \"%s\"", o->Name());
        return false;
      }
      if (band.Objects.size() >= static_cast<std::size_t>(ReportMaxObjects)) {
        Error = "Příliš mnoho objektů";
        return false;
      }
      TReportText x;
      x.Name = Text(o, "name");
      x.Picture = o->Name() == "picture";
      if (!ReadNumber(o, "left", x.Left, Error) || !ReadNumber(o, "top", x.Top, Error) ||
          !ReadNumber(o, "width", x.Width, Error) || !ReadNumber(o, "height", x.Height, Error) ||
          ((!x.Picture || !Text(o, "size").empty()) && !ReadNumber(o, "size", x.Font.Size, Error)))
        return false;
      x.Font.Name = Text(o, "font", x.Font.Name);
      x.Font.Bold = Flag(o, "bold");
      x.Font.Italic = Flag(o, "italic");
      x.Font.Underline = Flag(o, "underline");
      const std::string align = Text(o, "align", "left");
      int a = 0;
      while (a < 3 && align != AlignKeys[a]) ++a;
      if (a == 3) {
        Error = Format("Neznámé zarovnání \"%s\"", align);
        return false;
      }
      x.Align = static_cast<TReportAlign>(a);
      x.WordWrap = Flag(o, "wrap");
      const std::string frame = Text(o, "frame", "0");
      int f = 0;
      const auto r = std::from_chars(frame.data(), frame.data() + frame.size(), f);
      if (r.ec != std::errc() || r.ptr != frame.data() + frame.size()) {
        Error = Format("Neplatný rámeček \"%s\"", frame);
        return false;
      }
      x.Frame = f;
      x.Text = Text(o, "text");
      band.Objects.push_back(std::move(x));
    }
    t.Bands.push_back(std::move(band));
  }
  if (!CheckReportTemplate(t, Error)) return false;
  Template = std::move(t);
  return true;
}

}  // namespace korvi
