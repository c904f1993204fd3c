#include "shell/gui/R_CustomToolBars.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace korvi {

namespace {

const char* const CustomKindNames[] = {"toolbar", "submenu", "action", "separator", "text"};

bool CustomKindOf(QStringView Name, bool Editor, TCustomNodeKind& Kind) {
  for (int k = Editor ? 0 : 1; k < 5; ++k)
    if (Name == QLatin1String(CustomKindNames[k])) {
      Kind = static_cast<TCustomNodeKind>(k);
      return true;
    }
  return false;
}

struct TCustomAttrs {
  const QXmlStreamAttributes& A;
  bool Has(const char* N) const { return A.hasAttribute(QLatin1String(N)); }
  std::string Text(const char* N, const char* Def) const {
    return Has(N) ? A.value(QLatin1String(N)).toString().toStdString() : std::string(Def);
  }
  int Int(const char* N, int Def) const {
    bool ok = false;
    int v = A.value(QLatin1String(N)).toInt(&ok);
    return Has(N) && ok ? v : Def;
  }
};

TCustomToolNode CustomNodeFromAttrs(TCustomNodeKind Kind, const QXmlStreamAttributes& A, bool Editor) {
  TCustomAttrs at{A};
  TCustomToolNode n;
  n.Kind = Kind;
  const char* unset = Editor ? "???" : "";
  switch (Kind) {
    case cnkToolbar:
      n.Name = at.Text("Name", Editor ? "" : "TTbCustom");
      n.Caption = at.Text("Caption", Editor ? "???" : "Nový panel");
      n.ImageIndex = at.Int("ImageIndex", CustomToolbarImage);
      break;
    case cnkSubmenu:
      n.Caption = at.Text("Caption", unset);
      n.Hint = at.Text("Hint", unset);
      n.HintGiven = true;
      n.ImageIndex = at.Int("ImageIndex", Editor ? CustomSubmenuImage : -1);
      break;
    case cnkAction:
      n.Caption = at.Text("Caption", unset);
      n.HintGiven = Editor || at.Has("Hint");
      n.Hint = at.Text("Hint", unset);
      n.Name = at.Text("Name", "");
      n.ImageIndex = at.Int("ImageIndex", -1);
      break;
    case cnkSeparator:
      n.ImageIndex = Editor ? CustomSeparatorImage : -1;
      break;
    case cnkText:
      n.Caption = at.Text("Caption", unset);
      n.ImageIndex = Editor ? CustomTextImage : -1;
      break;
  }
  return n;
}

// The builder's items of the current element, up to its end.
void ReadCustomItems(QXmlStreamReader& R, TCustomToolNodes& Out) {
  while (R.readNextStartElement()) {
    TCustomNodeKind kind;
    if (!CustomKindOf(R.name(), false, kind)) {
      R.skipCurrentElement();
      continue;
    }
    TCustomToolNode n = CustomNodeFromAttrs(kind, R.attributes(), false);
    if (kind == cnkSubmenu)
      ReadCustomItems(R, n.Children);
    else
      R.skipCurrentElement();  // only submenus hold items
    Out.push_back(std::move(n));
  }
}

// The editor's nodes of the current element; unknown elements give their children to this level.
void ReadEditorItems(QXmlStreamReader& R, TCustomToolNodes& Out) {
  while (R.readNextStartElement()) {
    TCustomNodeKind kind;
    if (!CustomKindOf(R.name(), true, kind)) {
      ReadEditorItems(R, Out);
      continue;
    }
    TCustomToolNode n = CustomNodeFromAttrs(kind, R.attributes(), true);
    ReadEditorItems(R, n.Children);
    Out.push_back(std::move(n));
  }
}

void WriteCustomNode(QXmlStreamWriter& W, const TCustomToolNode& N) {
  W.writeStartElement(QLatin1String(CustomKindNames[N.Kind]));
  auto attr = [&W](const char* Name, const std::string& Value) {
    W.writeAttribute(QLatin1String(Name), QString::fromStdString(Value));
  };
  switch (N.Kind) {
    case cnkToolbar:
      attr("Caption", N.Caption);
      attr("Name", N.Name);
      attr("ImageIndex", std::to_string(N.ImageIndex));
      break;
    case cnkSubmenu:
      attr("Caption", N.Caption);
      attr("Hint", N.Hint);
      attr("ImageIndex", std::to_string(N.ImageIndex));
      break;
    case cnkAction:
      attr("Caption", N.Caption);
      attr("Hint", N.Hint);
      attr("Name", N.Name);
      attr("ImageIndex", std::to_string(N.ImageIndex));
      break;
    case cnkSeparator:
      break;
    case cnkText:
      attr("Caption", N.Caption);
      break;
  }
  for (const TCustomToolNode& c : N.Children) WriteCustomNode(W, c);
  W.writeEndElement();
}

}  // namespace

TCustomToolNodes ReadCustomToolBars(const std::string& Xml, std::string* Error) {
  TCustomToolNodes out;
  if (Error) Error->clear();
  if (Xml.empty()) return out;
  QXmlStreamReader r(QByteArray::fromStdString(Xml));
  if (r.readNextStartElement())
    while (r.readNextStartElement()) {
      if (r.name().compare(QLatin1String("toolbar"), Qt::CaseInsensitive) != 0) {
        r.skipCurrentElement();
        continue;
      }
      TCustomToolNode t = CustomNodeFromAttrs(cnkToolbar, r.attributes(), false);
      ReadCustomItems(r, t.Children);
      out.push_back(std::move(t));
    }
  // What follows the document element must be well-formed too (nothing but comments).
  while (!r.atEnd()) r.readNext();
  if (r.hasError()) {
    // A damaged template builds nothing rather than half of it.
    if (Error) *Error = r.errorString().toStdString();
    out.clear();
  }
  return out;
}

TCustomToolNodes ReadCustomToolBarsForEditor(const std::string& Xml) {
  TCustomToolNodes out;
  QXmlStreamReader r(QByteArray::fromStdString(Xml));
  if (r.readNextStartElement()) ReadEditorItems(r, out);
  while (!r.atEnd()) r.readNext();
  if (r.hasError()) out.clear();
  return out;
}

std::string WriteCustomToolBars(const TCustomToolNodes& Nodes) {
  QString text;
  QXmlStreamWriter w(&text);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("CustomToolbars"));
  for (const TCustomToolNode& n : Nodes) WriteCustomNode(w, n);
  w.writeEndElement();
  w.writeEndDocument();
  return text.toStdString();
}

}  // namespace korvi
