#include "shell/gui/R_ShortCuts.h"

#include <algorithm>
#include <cctype>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace korvi {

namespace {

struct TVkKey {
  std::uint8_t Vk;
  int Key;
  const char* Text;
};

// The virtual-key codes that have a key of their own on a keyboard of the program's users.
const TVkKey VkKeys[] = {
    {0x08, Qt::Key_Backspace, "BkSp"}, {0x09, Qt::Key_Tab, "Tab"},       {0x0D, Qt::Key_Return, "Enter"},
    {0x13, Qt::Key_Pause, "Pause"},    {0x1B, Qt::Key_Escape, "Esc"},    {0x20, Qt::Key_Space, "Space"},
    {0x21, Qt::Key_PageUp, "PgUp"},    {0x22, Qt::Key_PageDown, "PgDn"}, {0x23, Qt::Key_End, "End"},
    {0x24, Qt::Key_Home, "Home"},      {0x25, Qt::Key_Left, "Left"},     {0x26, Qt::Key_Up, "Up"},
    {0x27, Qt::Key_Right, "Right"},    {0x28, Qt::Key_Down, "Down"},     {0x2D, Qt::Key_Insert, "Ins"},
    {0x2E, Qt::Key_Delete, "Del"},     {0x6A, Qt::Key_Asterisk, "Num *"}, {0x6B, Qt::Key_Plus, "Num +"},
    {0x6D, Qt::Key_Minus, "Num -"},    {0x6F, Qt::Key_Slash, "Num /"},   {0xBB, Qt::Key_Equal, "="},
    {0xBC, Qt::Key_Comma, ","},        {0xBE, Qt::Key_Period, "."},      {0xBD, Qt::Key_Underscore, "-"},
};

bool VkToKey(std::uint8_t Vk, int& Key, std::string& Text) {
  if ((Vk >= '0' && Vk <= '9') || (Vk >= 'A' && Vk <= 'Z')) {
    Key = Vk;
    Text = std::string(1, static_cast<char>(Vk));
    return true;
  }
  if (Vk >= 0x70 && Vk <= 0x87) {  // F1 to F24
    Key = Qt::Key_F1 + (Vk - 0x70);
    Text = "F" + std::to_string(Vk - 0x70 + 1);
    return true;
  }
  for (const TVkKey& k : VkKeys)
    if (k.Vk == Vk) {
      Key = k.Key;
      Text = k.Text;
      return true;
    }
  return false;
}

std::uint8_t KeyToVk(int Key) {
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return static_cast<std::uint8_t>(Key);
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return static_cast<std::uint8_t>(0x70 + (Key - Qt::Key_F1));
  if (Key == Qt::Key_Enter) return 0x0D;
  if (Key == Qt::Key_Minus) return 0x6D;
  for (const TVkKey& k : VkKeys)
    if (k.Key == Key) return k.Vk;
  return 0;
}

bool ShortCutNameLess(const std::string& A, const std::string& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

bool ShortCutNameSame(const std::string& A, const std::string& B) {
  return !ShortCutNameLess(A, B) && !ShortCutNameLess(B, A);
}

}  // namespace

QKeySequence ShortCutToKeySequence(TShortCut ShortCut) {
  int key = 0;
  std::string text;
  if (!ShortCut || !VkToKey(static_cast<std::uint8_t>(ShortCut & 0xFF), key, text)) return {};
  int mods = 0;
  if (ShortCut & scShift) mods |= Qt::SHIFT;
  if (ShortCut & scCtrl) mods |= Qt::CTRL;
  if (ShortCut & scAlt) mods |= Qt::ALT;
  return QKeySequence(key | mods);
}

TShortCut KeySequenceToShortCut(const QKeySequence& Keys) {
  if (Keys.isEmpty()) return 0;
  QKeyCombination c = Keys[0];
  std::uint8_t vk = KeyToVk(c.key());
  if (!vk) return 0;
  TShortCut s = vk;
  if (c.keyboardModifiers() & Qt::ShiftModifier) s |= scShift;
  if (c.keyboardModifiers() & Qt::ControlModifier) s |= scCtrl;
  if (c.keyboardModifiers() & Qt::AltModifier) s |= scAlt;
  return s;
}

std::string ShortCutToText(TShortCut ShortCut) {
  int key = 0;
  std::string text;
  if (!ShortCut || !VkToKey(static_cast<std::uint8_t>(ShortCut & 0xFF), key, text)) return {};
  std::string out;
  if (ShortCut & scShift) out += "Shift+";
  if (ShortCut & scCtrl) out += "Ctrl+";
  if (ShortCut & scAlt) out += "Alt+";
  return out + text;
}

TShortCut TextToShortCut(const std::string& Text) {
  std::string rest = Text;
  TShortCut mods = 0;
  for (bool found = true; found;) {
    found = false;
    for (auto [name, bit] : {std::pair{"shift+", scShift}, {"ctrl+", scCtrl}, {"alt+", scAlt}}) {
      std::string n = name;
      if (rest.size() > n.size() && ShortCutNameSame(rest.substr(0, n.size()), n) && !(mods & bit)) {
        mods |= bit;
        rest = rest.substr(n.size());
        found = true;
      }
    }
  }
  for (int vk = 1; vk < 256; ++vk) {
    int key = 0;
    std::string t;
    if (VkToKey(static_cast<std::uint8_t>(vk), key, t) && ShortCutNameSame(t, rest))
      return static_cast<TShortCut>(vk | mods);
  }
  return 0;
}

void TDefaultShortCuts::Assign(TShortCutArray Items) {
  FItems = std::move(Items);
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TShortCutItem& a, const TShortCutItem& b) { return ShortCutNameLess(a.ActionName, b.ActionName); });
}

TShortCut TDefaultShortCuts::Find(const std::string& ActionName) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), ActionName,
                             [](const TShortCutItem& a, const std::string& n) { return ShortCutNameLess(a.ActionName, n); });
  return it != FItems.end() && ShortCutNameSame(it->ActionName, ActionName) ? it->ShortCut : 0;
}

bool IsShortCutElementName(const std::string& Name) {
  if (Name.empty() || Name.size() > 255) return false;
  auto c0 = static_cast<unsigned char>(Name[0]);
  if (!(std::isalpha(c0) || c0 == '_')) return false;
  if (Name.size() >= 3 && ShortCutNameSame(Name.substr(0, 3), "xml")) return false;
  for (char ch : Name) {
    auto c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  return true;
}

std::string SaveShortCutsTemplate(const TShortCutArray& Current, const TDefaultShortCuts& Defaults) {
  QString out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("ShortCuts"));
  for (const TShortCutItem& i : Current)
    if (i.ShortCut != Defaults.Find(i.ActionName) && IsShortCutElementName(i.ActionName))
      w.writeTextElement(QString::fromStdString(i.ActionName), QString::number(i.ShortCut));
  w.writeEndElement();
  w.writeEndDocument();
  return out.toStdString();
}

TShortCutArray ApplyShortCutsTemplate(const std::string& Template, const std::vector<std::string>& Names,
                                      const TDefaultShortCuts& Defaults) {
  std::vector<std::pair<std::string, std::string>> children;  // name, value, in document order
  QXmlStreamReader r(QByteArray::fromStdString(Template));
  bool ok = r.readNextStartElement() && r.name() == QLatin1String("ShortCuts");
  while (ok && r.readNextStartElement()) {
    std::string name = r.name().toString().toStdString();
    std::string value = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toStdString();
    children.emplace_back(name, value);
  }
  if (r.hasError()) children.clear();  // a damaged template changes nothing
  TShortCutArray out;
  for (const std::string& n : Names) {
    TShortCut key = Defaults.Find(n);
    for (const auto& [name, value] : children)
      if (ShortCutNameSame(name, n)) {
        bool isNumber = !value.empty() && value.size() <= 5 &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (isNumber && std::stoul(value) <= 0xFFFF) key = static_cast<TShortCut>(std::stoul(value));
        break;
      }
    out.push_back({n, key});
  }
  return out;
}

}  // namespace korvi
