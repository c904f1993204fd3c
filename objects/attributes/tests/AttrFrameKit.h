#pragma once
// The graphic attributes frame's tests: a program around it with a real palette, link table and
// styles, definitions of named files, and helpers that find rows and drive the tree and its
// editors with real mouse and key events.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "objects/R_ObjFactory.h"
#include "objects/attributes/T_GrfAttrEditLink.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"

namespace korvi::attrtest {

class TTestAttrServices : public virtual IGrfAttrServices, public virtual TInterfacedObject {
public:
  TTestAttrServices() {
    Pal = Ref<TObjPalette>(new TObjPalette());
    Pal->SetColorCount(8);
    const TARGB colours[8] = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF808080, 0xFF123456};
    const char* names[8] = {"bílá", "černá", "červená", "zelená", "modrá", "žlutá", "šedá", "vlastní"};
    for (int i = 0; i < 8; ++i) {
      Pal->SetColor(i, colours[i]);
      Pal->SetColorName(i, names[i]);
    }
    Links = Ref<tObjLinkTable>(new tObjLinkTable());
    Links->LinkAdd("Symboly", "symdb", "", "SymTable");
    Links->LinkAdd("Bez databáze", "", "", "LocalTable");
    Defs["owndb|OwnTable|134"] = {{5, "Strom"}, {9, "Keř"}, {12, ""}};
    Defs["symdb|SymTable|134"] = {{31, "Lavička"}, {40, "Koš"}};
    Defs["owndb|OwnTable|135"] = {{3, "Plot"}};
    Styles = {{"Hrana", "Hrana chodníku", 2}, {"Plot", "", 2}, {"Strom", "Strom listnatý", 1}};
  }

  Ref<INVPalette> Palette(const TGrfAttrFile& File) override {
    ++PaletteCalls;
    return File.DatabaseName == "owndb" ? Ref<INVPalette>(Pal.get()) : nullptr;
  }
  Ref<INVLinkTable> LinkTable(const TGrfAttrFile& File) override {
    return File.DatabaseName == "owndb" ? Ref<INVLinkTable>(Links.get()) : nullptr;
  }
  std::vector<TGrfAttrDefItem> Definitions(const TGrfAttrFile& File, TGrfKind DefKind) override {
    std::vector<TGrfAttrDefItem> items;
    auto it = Defs.find(File.DatabaseName + "|" + File.TableName + "|" + std::to_string(DefKind));
    if (it != Defs.end())
      for (const auto& [number, name] : it->second) items.emplace_back(number, name);
    return items;
  }
  bool DefinitionName(const TGrfAttrFile& File, TGrfKind DefKind, std::int32_t Number, std::string& Name) override {
    auto it = Defs.find(File.DatabaseName + "|" + File.TableName + "|" + std::to_string(DefKind));
    if (it == Defs.end()) return false;
    auto d = it->second.find(Number);
    if (d == it->second.end()) return false;
    Name = d->second;
    return true;
  }
  void StyleList(TGrfKind Kind, TStringList& List) override {
    for (const auto& s : Styles)
      if (s.Kind == Kind) List.Add(s.Name + "=" + s.Description);
  }
  bool StyleFind(const std::string& Name, TGrfKind Kind, TStyleRec& Style) override {
    for (const auto& s : Styles)
      if (s.Kind == Kind && s.Name == Name) {
        Style.Name = s.Name;
        Style.Description = s.Description;
        return true;
      }
    return false;
  }
  bool LevelGated(std::uint16_t Level) override { return GatedLevels.count(Level) > 0; }
  TMapAngleFormat AngleFormat() override { return Angle; }
  int GUIKind() override { return Gui; }

  struct TStyle {
    std::string Name, Description;
    TGrfKind Kind;
  };
  Ref<TObjPalette> Pal;
  Ref<tObjLinkTable> Links;
  std::map<std::string, std::map<std::int32_t, std::string>> Defs;
  std::vector<TStyle> Styles;
  std::set<std::uint16_t> GatedLevels;
  TMapAngleFormat Angle = afDeg;
  int Gui = 0;
  int PaletteCalls = 0;
};

inline Ref<IGrfObject> NewObject(TGrfKind Kind) { return QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind)); }

// A frame on the screen over the own file "owndb"/"OwnTable".
struct TFrameHost {
  explicit TFrameHost(TDroKinds Kinds = 0, bool Advanced = true) {
    Services = Ref<TTestAttrServices>(new TTestAttrServices());
    Frame = new TGrfAttributesFrame(nullptr, Ref<IGrfAttrServices>(Services.get()));
    Frame->SetDatabaseName("owndb");
    Frame->SetTableName("OwnTable");
    Frame->resize(420, 900);
    Frame->show();
    TGrfAttributesFrame::SetAngleFormatChoice(safCommon);
    if (!Advanced) Frame->mniAdvancedDisplayModeClick(false);
    if (Kinds) Frame->SetEditKinds(Kinds);
  }
  ~TFrameHost() { delete Frame; }

  TGrfAttrTree* Tree() const { return Frame->Tree(); }
  PVirtualNode Row(TGrfKind ObjKind, TGrfAttrKind Kind) const {
    PVirtualNode n = Frame->FindAttrNode(ObjKind, Kind);
    EXPECT_NE(n, nullptr) << "no row of attribute " << int(Kind) << " of kind " << int(ObjKind);
    return n;
  }
  TGrfAttrNodeData& Data(PVirtualNode Node) const { return *Frame->NodeData(Node); }
  // A real click in the middle of a cell (the row is scrolled into view first).
  void Click(PVirtualNode Node, int Column, QPoint Offset = QPoint(-1, -1)) {
    Tree()->ScrollIntoView(Node);
    const QRect r = Tree()->GetDisplayRect(Node, Column);
    const QPoint p = Offset.x() >= 0 ? r.topLeft() + Offset : r.center();
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  }
  // Clicks a row's value and returns its open editor.
  TGrfAttrEditLink* Edit(PVirtualNode Node) {
    Click(Node, 1);
    TGrfAttrEditLink* link = TGrfAttrEditLink::Current(Tree());
    EXPECT_NE(link, nullptr);
    if (link) {
      EXPECT_EQ(link->Node(), Node);
    }
    return link;
  }
  template <class W>
  W* Control(int Index = 0) {
    TGrfAttrEditLink* link = TGrfAttrEditLink::Current(Tree());
    return link ? dynamic_cast<W*>(link->GetEditControl(Index)) : nullptr;
  }
  // Replaces the text of a number edit by typing.
  static void Type(QWidget* W, const QString& Text) {
    W->setFocus();
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(W, Qt::Key_Backspace);
    QTest::keyClicks(W, Text);
  }
  // The captions of the tree in depth-first order, indented by level.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (PVirtualNode n = Tree()->GetFirst(); n; n = Tree()->GetNext(n))
      out.push_back(std::string(2 * static_cast<std::size_t>(Tree()->GetNodeLevel(n)), ' ') + Frame->CaptionText(n));
    return out;
  }

  Ref<TTestAttrServices> Services;
  TGrfAttributesFrame* Frame;
};

}  // namespace korvi::attrtest
