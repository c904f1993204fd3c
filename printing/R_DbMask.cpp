#include "printing/R_DbMask.h"

#include <charconv>
#include <cmath>

#include "base/T_Xml.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

const char* const ControlKeys[MaskControlKindCount] = {"label", "edit", "number", "date", "check", "combo", "memo", "company"};

std::string Attr(const Ref<IXmlNode>& N, const char* Name, const std::string& Default = {}) {
  const TVariant v = N->GetAttributes(Name);
  return v.IsNull() || v.IsEmpty() ? Default : v.AsString();
}

template <class T>
bool ReadNum(const Ref<IXmlNode>& N, const char* Name, T& Value, std::string& Error) {
  const std::string text = Attr(N, Name);
  if (text.empty()) return true;
  T v{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    Error = Format("Neplatné číslo \"%s\" v atributu %s", text, Name);
    return false;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(v)) {
      Error = Format("Neplatné číslo \"%s\" v atributu %s", text, Name);
      return false;
    }
  }
  Value = v;
  return true;
}

std::string Num(double V) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string DbMaskItemsText(const std::vector<std::pair<std::string, std::string>>& Items) {
  auto esc = [](const std::string& s) {
    std::string o;
    for (char c : s) {
      if (c == ';' || c == '\\' || c == '=') o += '\\';
      o += c;
    }
    return o;
  };
  std::string out;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (i) out += ';';
    out += esc(Items[i].first) + "=" + esc(Items[i].second);
  }
  return out;
}

bool ParseDbMaskItems(const std::string& Text, std::vector<std::pair<std::string, std::string>>& Items, std::string& Error) {
  Items.clear();
  if (Text.empty()) return true;
  std::string part[2];
  int which = 0;
  for (std::size_t i = 0; i <= Text.size(); ++i) {
    if (i == Text.size() || Text[i] == ';') {
      if (which != 1) {
        Error = "Položka seznamu nemá tvar hodnota=text";
        return false;
      }
      Items.emplace_back(part[0], part[1]);
      part[0].clear();
      part[1].clear();
      which = 0;
      continue;
    }
    char c = Text[i];
    if (c == '\\') {
      if (++i == Text.size()) {
        Error = "Seznam položek končí znakem \\";
        return false;
      }
      part[which] += Text[i];
      continue;
    }
    if (c == '=' && which == 0) {
      which = 1;
      continue;
    }
    if (c == '=') {
      Error = "Položka seznamu nemá tvar hodnota=text";
      return false;
    }
    part[which] += c;
  }
  return true;
}

const char* MaskControlKey(TMaskControlKind Kind) { return ControlKeys[Kind]; }

bool CheckDbMask(const TDbMask& M, std::string& Error) {
  if (M.Width < 10 || M.Height < 10 || M.Width > DbMaskMaxSize || M.Height > DbMaskMaxSize) {
    Error = "Rozměr masky musí být mezi 10 a 10000 body";
    return false;
  }
  if (M.Controls.size() > static_cast<std::size_t>(DbMaskMaxControls)) {
    Error = "Příliš mnoho prvků masky";
    return false;
  }
  for (std::size_t i = 0; i < M.Controls.size(); ++i) {
    const TMaskControl& c = M.Controls[i];
    const std::string name = c.Field.empty() ? Format("%d", static_cast<int>(i + 1)) : c.Field;
    if (c.Left < 0 || c.Top < 0 || c.Width <= 0 || c.Height <= 0 || c.Left > M.Width - c.Width ||
        c.Top > M.Height - c.Height) {
      Error = Format("Prvek %s leží mimo masku", name);
      return false;
    }
    if (c.Kind != mckLabel && c.Field.empty()) {
      Error = Format("Prvek %s nemá pole", name);
      return false;
    }
    if (c.Kind == mckCombo && c.Items.empty() && c.Sql.empty()) {
      Error = Format("Seznam %s nemá položky", name);
      return false;
    }
    if (c.Kind == mckCompany && c.CodeBook.empty()) {
      Error = Format("Prvek %s nemá číselník firem", name);
      return false;
    }
    if (c.Min > c.Max || c.Decimals < 0 || c.Decimals > 10) {
      Error = Format("Prvek %s má neplatný rozsah", name);
      return false;
    }
  }
  return true;
}

std::string DbMaskToXml(const TDbMask& M) {
  TXmlDocument doc(DbMaskRoot);
  const Ref<IXmlNode> root = doc.DocumentElement();
  root->SetAttributes("version", "1");
  root->SetAttributes("title", M.Title);
  root->SetAttributes("width", std::to_string(M.Width));
  root->SetAttributes("height", std::to_string(M.Height));
  for (const TMaskControl& c : M.Controls) {
    auto n = MakeRef<TXmlNode>("control");
    n->SetAttributes("kind", ControlKeys[c.Kind]);
    if (!c.Field.empty()) n->SetAttributes("field", c.Field);
    if (!c.Caption.empty()) n->SetAttributes("text", c.Caption);
    n->SetAttributes("left", std::to_string(c.Left));
    n->SetAttributes("top", std::to_string(c.Top));
    n->SetAttributes("width", std::to_string(c.Width));
    n->SetAttributes("height", std::to_string(c.Height));
    if (c.ReadOnly) n->SetAttributes("readonly", "1");
    if (c.Min != 0 || c.Max != 0) {
      n->SetAttributes("min", Num(c.Min));
      n->SetAttributes("max", Num(c.Max));
    }
    if (c.Decimals) n->SetAttributes("decimals", std::to_string(c.Decimals));
    if (!c.Items.empty()) n->SetAttributes("items", DbMaskItemsText(c.Items));
    if (!c.Sql.empty()) n->SetAttributes("sql", c.Sql);
    if (!c.CodeBook.empty()) n->SetAttributes("codebook", c.CodeBook);
    root->Add(n);
  }
  return doc.Bytes();
}

bool DbMaskFromXml(const std::string& Xml, TDbMask& Mask, std::string& Error) {
  Mask = TDbMask();
  Error.clear();
  auto doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromBytes(Xml) || !doc->DocumentElement() || doc->DocumentElement()->Name() != DbMaskRoot) {
    Error = "Maska není platný dokument db-mask-file";
    return false;
  }
  const Ref<IXmlNode> root = doc->DocumentElement();
  if (Attr(root, "version", "1") != "1") {
    Error = Format("Neznámá verze masky \"%s\"", Attr(root, "version"));
    return false;
  }
  TDbMask m;
  m.Title = Attr(root, "title");
  if (!ReadNum(root, "width", m.Width, Error) || !ReadNum(root, "height", m.Height, Error)) return false;
  for (int i = 0; i < root->ChildCount(); ++i) {
    const Ref<IXmlNode> n = root->GetChildNodes(i);
    if (!n) continue;
    if (n->Name() != "control") {
      Error = Format("Neznámý prvek masky \"%s\"", n->Name());
      return false;
    }
    if (m.Controls.size() >= static_cast<std::size_t>(DbMaskMaxControls)) {
      Error = "Příliš mnoho prvků masky";
      return false;
    }
    TMaskControl c;
    const std::string kind = Attr(n, "kind");
    int k = 0;
    while (k < MaskControlKindCount && kind != ControlKeys[k]) ++k;
    if (k == MaskControlKindCount) {
      Error = Format("Neznámý druh prvku \"%s\"", kind);
      return false;
    }
    c.Kind = static_cast<TMaskControlKind>(k);
    c.Field = Attr(n, "field");
    c.Caption = Attr(n, "text");
    c.ReadOnly = Attr(n, "readonly") == "1";
    c.Sql = Attr(n, "sql");
    c.CodeBook = Attr(n, "codebook");
    if (!ReadNum(n, "left", c.Left, Error) || !ReadNum(n, "top", c.Top, Error) || !ReadNum(n, "width", c.Width, Error) ||
        !ReadNum(n, "height", c.Height, Error) || !ReadNum(n, "min", c.Min, Error) || !ReadNum(n, "max", c.Max, Error) ||
        !ReadNum(n, "decimals", c.Decimals, Error) || !ParseDbMaskItems(Attr(n, "items"), c.Items, Error))
      return false;
    m.Controls.push_back(std::move(c));
  }
  if (!CheckDbMask(m, Error)) return false;
  Mask = std::move(m);
  return true;
}

}  // namespace korvi
