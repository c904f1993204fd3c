#pragma once
// tObjStyles (kind 132): a style file. A style is a named set of display attributes for one kind
// of graphic object, kept as a sample object of that kind whose display, label display and
// cross-out are the style. A graphic file holds one style file per style theme; the theme is
// the style file's Specif.
//
// Styles are identified by name (ASCII letters without regard to case) and the sample's kind;
// the used entries are kept sorted by name, then kind, and looked up by binary search. The array
// grows as a capacity (doubling, at least 10) beyond the count in use.
//
// Payload (data version 2): a 32-bit count; per style the name and description as wide text, the
// sample's kind, its display attributes (the graphic object's display part) and its label
// display. Versions 0 (16-bit count, short ANSI texts, no label display) and 1 (long ANSI texts)
// are read. A style that cannot be read ends the load with its error: no style is dropped.
//
// Display records travel as attribute sets (TGrfAttrs of the display family), the form in which
// this object model passes them between objects. INVStyles is the full interface; it extends the
// object model's contract IObjStyles (objects/T_GrfTypes.h).

#include "objects/T_GrfObject.h"
#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

struct TStyleRec {
  std::string Name;
  std::string Description;
  Ref<IGrfObject> StyleObj;
};
using TStylesRec = std::vector<TStyleRec>;

class INVStyles : public virtual INVObject, public virtual IObjStyles {
public:
  virtual std::int32_t Theme() = 0;
  virtual void SetTheme(std::int32_t Value) = 0;
  virtual TStyleRec GetStyleRec(int Index) = 0;
  virtual int StyleCount() = 0;
  using IObjStyles::StyleApply;
  // The display attributes of the style for the kind (Disp in/out).
  virtual bool StyleApplyDisp(const std::string& Name, TGrfKind Kind, TGrfAttrs& Disp) = 0;
  virtual bool StyleApplyCrossOut(const std::string& Name, TGrfKind Kind, TCrossOut& Rec) = 0;
  virtual bool StyleApplyLabelDisp(const std::string& Name, TGrfKind Kind, TTextCfg& Rec) = 0;
  virtual TStyleRec StyleFind(const std::string& Name, TGrfKind Kind) = 0;
  virtual bool StyleExists(const std::string& Name, TGrfKind Kind) = 0;
  virtual void StyleWrite(const std::string& Name, const std::string& Description, const Ref<IGrfObject>& Sample) = 0;
  virtual void StyleDelete(const std::string& Name, TGrfKind Kind) = 0;
};

class tObjStyles : public TNVObject, public virtual INVStyles {
public:
  tObjStyles() { Clear(); }

  std::string ClassName() override { return "tObjStyles"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  std::int32_t Theme() override { return FIdt.Specif; }
  void SetTheme(std::int32_t Value) override { SetSpecif(Value); }
  TStyleRec GetStyleRec(int Index) override { return FStyles.at(static_cast<std::size_t>(Index)); }
  int StyleCount() override { return FCount; }
  // The length of the array (the capacity).
  int Capacity() const { return static_cast<int>(FStyles.size()); }
  bool StyleApply(const std::string& Name, const Ref<IGrfObject>& Obj) override;
  bool StyleAttrs(const std::string& Name, TGrfKind Kind, TGrfAttrs& Attrs) override;
  std::shared_ptr<const TGrfAttrs> StyleAttrsShared(const std::string& Name, TGrfKind Kind) override;
  bool StyleApplyDisp(const std::string& Name, TGrfKind Kind, TGrfAttrs& Disp) override;
  bool StyleApplyCrossOut(const std::string& Name, TGrfKind Kind, TCrossOut& Rec) override;
  bool StyleApplyLabelDisp(const std::string& Name, TGrfKind Kind, TTextCfg& Rec) override;
  TStyleRec StyleFind(const std::string& Name, TGrfKind Kind) override;
  bool StyleExists(const std::string& Name, TGrfKind Kind) override { return Find(Name, Kind) >= 0; }
  void StyleWrite(const std::string& Name, const std::string& Description, const Ref<IGrfObject>& Sample) override;
  void StyleDelete(const std::string& Name, TGrfKind Kind) override;

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return FCount > 0; }
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjStyles()); }

private:
  int Find(const std::string& Name, TGrfKind Kind);
  // A new sample of the kind, marked as a style and reading the layout of this file's version.
  Ref<IGrfObject> NewSample(TGrfKind Kind);

  // What each style passes on, read from its sample at its first use. Every object drawn in a
  // style asks for it several times (its body, its cross-out, its label), and reading a sample's
  // attributes writes all of them as values, its sizes as texts. Forgotten by everything that
  // changes the list or puts another sample in; a kept entry also names its sample, so a style
  // given a new sample is read anew.
  struct TAttrsKept {
    const IGrfObject* Sample = nullptr;
    std::shared_ptr<const TGrfAttrs> Attrs;
  };
  void ForgetAttrs() {
    FAttrsKept.clear();
    FFound.Known = false;
  }
  // The last name and kind looked up and where they were (-1: not there). A layer draws its
  // objects level by level, so the same name is asked for object after object, several times
  // each; the search compares texts without regard to case. Forgotten with the attributes.
  struct TFound {
    bool Known = false;
    TGrfKind Kind = 0;
    std::string Name;
    int Index = -1;
  };

  TStylesRec FStyles;
  std::int32_t FCount = 0;
  std::vector<TAttrsKept> FAttrsKept;
  TFound FFound;
};

// The display attributes of an object (the display family), as a style passes them on.
TGrfAttrs DisplayAttrs(const Ref<IGrfObject>& Obj);

}  // namespace korvi
