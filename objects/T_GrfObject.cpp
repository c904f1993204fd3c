#include "objects/T_GrfObject.h"

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

std::string GrfSectionName(std::uint8_t Tag) {
  if (Tag >= 239 && Tag <= 254) return std::string(GrfSectionCaptions[Tag - 239u]);
  return {};
}

bool IsDefaultLabel(const TGrfLabel& Label) {
  return Label.Text.empty() && Label.Move == TMapCoordF{} && Label.Rotation == 0 && Label.Show;
}

// ---------------------------------------------------------------------------------------------
// Attribute values

double AttrToFloat(const TVariant& V, double Default) {
  if (V.IsNull() || V.IsEmpty()) return Default;
  if (V.VarType() == varString) return StrToFloatDot(Trim(V.AsString()), Default);
  try {
    return V.AsDouble();
  } catch (const std::exception&) {
    return Default;
  }
}

std::int64_t AttrToInt(const TVariant& V, std::int64_t Default) {
  if (V.IsNull() || V.IsEmpty()) return Default;
  if (V.VarType() == varString) {
    const std::string t = Trim(V.AsString());
    std::int64_t i = DecStrToInt64Def(t, 0);
    if (i != 0 || t == "0") return i;
    const double d = StrToFloatDot(t, static_cast<double>(Default));
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(std::nearbyint(d)) : Default;
  }
  try {
    return V.AsInt64();
  } catch (const std::exception&) {
    return Default;
  }
}

bool AttrToBool(const TVariant& V, bool Default) {
  if (V.IsNull() || V.IsEmpty()) return Default;
  if (V.VarType() == varString) return XmlTextToBool(Trim(V.AsString()), TextToBool(Trim(V.AsString()), Default));
  try {
    return V.AsBoolean();
  } catch (const std::exception&) {
    return Default;
  }
}

std::string AttrToText(const TVariant& V) {
  if (V.VarType() == varString) return V.AsString();
  return AttrValueText(V);
}

std::string AttrValueText(const TVariant& V) {
  switch (V.VarType()) {
    case varEmpty:
    case varNull: return {};
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDecimal:
    case varDate: return FloatToStrDot(V.AsDouble(), 10);
    case varBoolean: return V.AsBoolean() ? "true" : "false";
    default:
      try {
        return VarToStr(V);
      } catch (const std::exception&) {
        return {};
      }
  }
}

bool ApplyCrossOutAttr(TCrossOut& Rec, TGrfAttrKind Kind, const TVariant& Value) {
  switch (Kind) {
    case akCrossOutKind: Rec.Kind = static_cast<TCrossKind>(AttrToInt(Value, Rec.Kind) & 0xFF); return true;
    case akCrossOutLineWidth: Rec.LineWidth = TextToSize(AttrToText(Value)); return true;
    case akCrossOutLineColor: Rec.LineColor = static_cast<TPaletteColor>(AttrToInt(Value, Rec.LineColor)); return true;
    case akCrossOutLineOpacity: Rec.LineOpacity = static_cast<TOpacity>(AttrToInt(Value, Rec.LineOpacity)); return true;
    default: return false;
  }
}

bool ApplyLabelDispAttr(TTextCfg& Rec, TGrfAttrKind Kind, const TVariant& Value) {
  switch (Kind) {
    case akLabelFontName: Rec.FontName = AttrToText(Value); return true;
    case akLabelFontHeight: Rec.Height = TextToSize(AttrToText(Value)); return true;
    case akLabelFontStyles: Rec.FontStyles = VariantToFontStyles(Value); return true;
    case akLabelHorzJustification:
      Rec.Justification.Horz = static_cast<THorzJustification>(AttrToInt(Value, Rec.Justification.Horz) & 0xFF);
      return true;
    case akLabelVertJustification:
      Rec.Justification.Vert = static_cast<TVertJustification>(AttrToInt(Value, Rec.Justification.Vert) & 0xFF);
      return true;
    case akLabelSymbolRotation: Rec.Rotation = static_cast<TSymbolRotation>(AttrToInt(Value, Rec.Rotation) & 0xFF); return true;
    case akLabelMoveY: Rec.MoveY = AttrToFloat(Value, Rec.MoveY); return true;
    case akLabelMoveX: Rec.MoveX = AttrToFloat(Value, Rec.MoveX); return true;
    case akLabelColor: Rec.Color = static_cast<TPaletteColor>(AttrToInt(Value, Rec.Color)); return true;
    case akLabelOpacity: Rec.Opacity = static_cast<TOpacity>(AttrToInt(Value, Rec.Opacity)); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// TGrfObject: data

TGrfObject::TGrfObject() = default;
TGrfObject::~TGrfObject() = default;

void TGrfObject::Clear() {
  TMapObject::Clear();
  FExpireTime = GrfExpireNever;
  FStore1 = 0;
  FStore2 = 0;
  FTableExtDb.clear();
  FBodyDraw = true;
  FLabelDraw = true;
  FLabels.clear();
  FLabelDisplay = DefaultLabelDisplay();
  FAppData.clear();
  FGid = 0;
  FIdtHistory.clear();
  FDefinition = gdObject;
  FStyles.clear();
  ClearDisplay();
  ClearDescription();
  FCrossOut = DefaultCrossOut();
}

void TGrfObject::Assign(const Ref<IMapObject>& Source) {
  TMapObject::Assign(Source);
  Ref<IGrfObject> src = AssignSource<IGrfObject>(this, Source);
  if (!src) return;
  FExpireTime = src->ExpireTime();
  FStore1 = src->Store1();
  FStore2 = src->Store2();
  FBodyDraw = src->BodyDraw();
  FLabelDraw = src->LabelDraw();
  FTableExtDb.clear();
  for (int i = 0; i < src->TableExtDbCount(); ++i) FTableExtDb.push_back(src->GetTableExtDbLink(i));
  FAppData.clear();
  for (int i = 0; i < src->AppDataCount(); ++i) FAppData.push_back(src->GetAppDataFromIndex(i));
  FGid = src->Gid();
  FIdtHistory = src->IdtHistory();
  FDefinition = src->Definition();
  FLabels = src->Labels();
  FLabelDisplay = src->LabelDisplay();
  FStyles = src->Styles();
  FCrossOut = src->CrossOut();
}

Ref<IGrfObject> TGrfObject::DuplicateGrf() {
  // The duplicate is of this object's own class.
  Ref<IGrfObject> copy = AssignSource<IGrfObject>(this, Duplicate());
  if (copy) {
    copy->SetBodyDraw(FBodyDraw);
    copy->SetLabelDraw(FLabelDraw);
    copy->SetDefinition(FDefinition);
    copy->SetAttributeApplyStyle(FAttributeApplyStyle);
  }
  return copy;
}

void TGrfObject::NewGid() { FGid = CallWideResult(); }

void TGrfObject::PutIdt(const TGrfIdt& Value) {
  if (SameGrfIdt(Value, FIdt)) return;
  FIdt = Value;
  NewGid();
}

void TGrfObject::PutLevel(std::uint16_t Value) {
  if (Value == FIdt.Level) return;
  FIdt.Level = Value;
  NewGid();
}

void TGrfObject::PutSpecif(std::int32_t Value) {
  if (Value == FIdt.Specif) return;
  FIdt.Specif = Value;
  NewGid();
}

void TGrfObject::PutNumber(std::int32_t Value) {
  if (Value == FIdt.Number) return;
  FIdt.Number = Value;
  NewGid();
}

TMapCoordF TGrfObject::FetchOrigin() { return MapRectCentre(Rect(0)); }

void TGrfObject::AddIdtHistory(const TGrfIdt& Idt) {
  for (const auto& i : FIdtHistory)
    if (SameGrfIdt(i, Idt)) return;
  FIdtHistory.push_back(Idt);
}

void TGrfObject::AddIdtHistory(const TGrfIdts& Idts) {
  for (const auto& i : Idts) AddIdtHistory(i);
}

// Labels.

TGrfLabel TGrfObject::LabelOf(std::int32_t Theme) {
  for (const auto& l : FLabels)
    if (l.Theme == Theme) return l;
  return DefaultLabel();
}

void TGrfObject::StoreLabel(const TGrfLabel& Label) {
  for (auto& l : FLabels)
    if (l.Theme == Label.Theme) {
      l = Label;
      return;
    }
  FLabels.push_back(Label);
  for (std::size_t i = FLabels.size() - 1; i > 0 && FLabels[i - 1].Theme > FLabels[i].Theme; --i)
    std::swap(FLabels[i - 1], FLabels[i]);
}

TMapCoordF TGrfObject::GetLabelPosition(std::int32_t Theme) { return Origin() + LabelOf(Theme).Move; }

void TGrfObject::SetLabelPosition(std::int32_t Theme, const TMapCoordF& Value) {
  SetLabelMove(Theme, Value - Origin());
}

void TGrfObject::SetLabelMove(std::int32_t Theme, const TMapCoordF& Value) {
  TGrfLabel l = LabelOf(Theme);
  l.Theme = Theme;
  l.Move = Value;
  StoreLabel(l);
}

void TGrfObject::SetLabelRotation(std::int32_t Theme, float Value) {
  TGrfLabel l = LabelOf(Theme);
  l.Theme = Theme;
  l.Rotation = Value;
  StoreLabel(l);
}

void TGrfObject::SetLabelText(std::int32_t Theme, const std::string& Value) {
  TGrfLabel l = LabelOf(Theme);
  l.Theme = Theme;
  l.Text = Value;
  StoreLabel(l);
}

void TGrfObject::SetLabelShow(std::int32_t Theme, bool Value) {
  TGrfLabel l = LabelOf(Theme);
  l.Theme = Theme;
  l.Show = Value;
  StoreLabel(l);
}

void TGrfObject::LabelsClearTheme(std::int32_t Theme) {
  for (std::size_t i = 0; i < FLabels.size(); ++i)
    if (FLabels[i].Theme == Theme) {
      FLabels.erase(FLabels.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// Styles.

std::string TGrfObject::GetStyle(std::int32_t Theme) {
  for (const auto& s : FStyles)
    if (s.Theme == Theme) return s.Style;
  return {};
}

void TGrfObject::SetStyle(std::int32_t Theme, const std::string& Value) {
  for (std::size_t i = 0; i < FStyles.size(); ++i)
    if (FStyles[i].Theme == Theme) {
      if (Value.empty())
        FStyles.erase(FStyles.begin() + static_cast<std::ptrdiff_t>(i));
      else
        FStyles[i].Style = Value;
      return;
    }
  if (Value.empty()) return;
  FStyles.push_back(TGrfStyle{Theme, Value});
  for (std::size_t i = FStyles.size() - 1; i > 0 && FStyles[i - 1].Theme > FStyles[i].Theme; --i)
    std::swap(FStyles[i - 1], FStyles[i]);
}

bool TGrfObject::StyleExists(std::int32_t Theme) {
  for (const auto& s : FStyles)
    if (s.Theme == Theme) return true;
  return false;
}

void TGrfObject::StyleApply(std::int32_t) {
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<ILayerGrfCfg> cfg = grf ? grf->Cfg() : nullptr;
  if (!cfg) return;
  TGrfDrawCfg dc = EmptyGrfDrawCfg();
  cfg->GetDrawCfg("", FTable, 0, dc);
  const std::string name = GetStyle(dc.StyleTheme);
  if (name.empty() || !dc.Styles) return;
  Ref<IGrfObject> self(this);
  if (!dc.Styles->StyleApply(name, self) && dc.DefaultStyles) dc.DefaultStyles->StyleApply(name, self);
}

std::shared_ptr<const TGrfAttrs> TGrfObject::StyleAttrs(const TGrfDrawCfg& Cfg, std::string& StyleName) {
  StyleName = GetStyle(Cfg.StyleTheme);
  if (StyleName.empty() || (!Cfg.Styles && !Cfg.DefaultStyles)) return nullptr;
  // A style name is a path ("30\2\0\5": a level, then the codes of its code books). A name
  // without a style of its own takes the nearest style up its path, the user's own before the
  // shared at each step: a code added to a code book later must not leave its objects unstyled.
  std::string name = StyleName;
  for (;;) {
    if (Cfg.Styles)
      if (auto attrs = Cfg.Styles->StyleAttrsShared(name, Kind())) return attrs;
    if (Cfg.DefaultStyles)
      if (auto attrs = Cfg.DefaultStyles->StyleAttrsShared(name, Kind())) return attrs;
    const std::size_t bar = name.rfind('\\');
    if (bar == std::string::npos || bar == 0) return nullptr;
    name.resize(bar);
  }
}

void TGrfObject::StyleApplyCrossOut(const TGrfDrawCfg& Cfg, std::string& StyleName, TCrossOut& Rec) {
  Rec = StyledRecord(
      StyleAttrs(Cfg, StyleName), Rec,
      [](const TCrossOut& A, const TCrossOut& B) {
        return A.Kind == B.Kind && SameMapSize(A.LineWidth, B.LineWidth) && A.LineColor == B.LineColor &&
               A.LineOpacity == B.LineOpacity;
      },
      [](TCrossOut& C, TGrfAttrKind Kind, const TVariant& V) { ApplyCrossOutAttr(C, Kind, V); });
}

TTextCfg TGrfObject::LabelLook(const TGrfDrawCfg& Cfg, std::string& StyleName) {
  StyleName.clear();
  if (Cfg.Obj.LabelDisplayMode != ldmCfg) {
    TTextCfg t = FLabelDisplay;
    StyleApplyLabelDisp(Cfg, StyleName, t);
    return t;
  }
  TTextCfg t = Cfg.Obj.LabelCfg;
  std::string name;
  const auto attrs = StyleAttrs(Cfg, name);
  if (!attrs) return t;
  bool any = false;
  for (const auto& a : *attrs)
    if (GrfAttrDefs[a.Kind].AttrFamily == afLabelDisplay) any = ApplyLabelDispAttr(t, a.Kind, a.Value) || any;
  if (any) StyleName = name;
  return t;
}

void TGrfObject::StyleApplyLabelDisp(const TGrfDrawCfg& Cfg, std::string& StyleName, TTextCfg& Rec) {
  const auto attrs = StyleAttrs(Cfg, StyleName);
  if (!attrs) return;
  for (const auto& a : *attrs) ApplyLabelDispAttr(Rec, a.Kind, a.Value);
}

// Application data.

bool TGrfObject::ValidVariableName(std::string_view Name) {
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\';
    const bool later = (c >= '0' && c <= '9') || c == '.';
    if (!letter && !(later && i > 0)) return false;
  }
  return true;
}

int TGrfObject::AppDataIndex(const std::string& Name) {
  for (std::size_t i = 0; i < FAppData.size(); ++i) {
    const std::string& line = FAppData[i];
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && AnsiSameText(std::string_view(line).substr(0, eq), Name))
      return static_cast<int>(i);
  }
  return -1;
}

void TGrfObject::SetAppData(const std::string& Name, const std::string& Value) {
  if (!ValidVariableName(Name)) {
    MessageError("TGrfObject.SetAppData: Název aplikační proměnné '" + Name +
                 "' neodpovídá standardnímu pojmenování proměnných");
    return;
  }
  const int i = AppDataIndex(Name);
  if (Value.empty()) {
    if (i >= 0) FAppData.erase(FAppData.begin() + i);
    return;
  }
  if (i >= 0)
    FAppData[static_cast<std::size_t>(i)] = Name + "=" + Value;
  else
    FAppData.push_back(Name + "=" + Value);
}

std::string TGrfObject::GetAppData(const std::string& Name) {
  if (!ValidVariableName(Name)) {
    MessageError("TGrfObject.GetAppData: Název aplikační proměnné '" + Name +
                 "' neodpovídá standardnímu pojmenování proměnných");
    return {};
  }
  const int i = AppDataIndex(Name);
  if (i < 0) return {};
  const std::string& line = FAppData[static_cast<std::size_t>(i)];
  return line.substr(line.find('=') + 1);
}

std::string TGrfObject::GetAppDataFromIndex(int Index) {
  if (Index < 0 || Index >= AppDataCount()) return {};
  return FAppData[static_cast<std::size_t>(Index)];
}

// External-database links.

std::string TGrfObject::GetTableExtDbLink(int TableInd) {
  if (TableInd < 0 || TableInd >= TableExtDbCount()) {
    WriteLog(mtErr, ClassName() + Format(": Index out of bounds in GetTableExtDbLink (%d)", TableInd));
    return {};
  }
  return FTableExtDb[static_cast<std::size_t>(TableInd)];
}

void TGrfObject::SetTableExtDbLink(int TableInd, const std::string& Value) {
  if (TableInd < 0 || TableInd >= TableExtDbCount()) {
    WriteLog(mtErr, ClassName() + Format(": Index out of bounds in SetTableExtDbLink (%d)", TableInd));
    return;
  }
  FTableExtDb[static_cast<std::size_t>(TableInd)] = Value;
}

// Parts present.

bool TGrfObject::EntityExist(std::uint8_t Tag) {
  const TGrfKind k = Kind();
  const bool labelKind = k == 1 || k == 2 || k == 3 || k == 5 || k == 7 || k == 8 || k == 9;
  switch (Tag) {
    case gtStyles: return !FStyles.empty();
    case gtDisplay: return ExistDisplay();
    case gtDescription: return ExistDescription();
    case gtExtDb: return !FTableExtDb.empty();
    case gtLabels: return labelKind && !FLabels.empty();
    case gtAppData: return !FAppData.empty();
    case gtGid: return FGid != 0;
    case gtLabelDisplay: return labelKind && !SameTextCfg(FLabelDisplay, DefaultLabelDisplay());
    case gtIdtHistory: return !FIdtHistory.empty();
    case gtCrossOut: return FCrossOut.Kind != ckNone;
    case gtEnd: return true;
    default: return false;
  }
}

// Attributes by kind.

TGrfDrawCfg TGrfObject::AttributeDrawCfg() {
  TAttributePass* pass = FAttributePass.Pass;
  if (pass && pass->Known) return pass->Cfg;
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  Ref<ILayerGRF> grf = ObjLayerGrf();
  if (Ref<ILayerGrfCfg> lc = grf ? grf->Cfg() : nullptr) lc->GetDrawCfg("", FTable, 0, cfg);
  if (pass) {
    pass->Cfg = cfg;
    pass->Known = true;
  }
  return cfg;
}

TGrfAttrs TGrfObject::GetAttributes() {
  // Every object drawn in a style reads all of the style's sample's attributes, several times
  // (its display, its cross-out, its label): each kind asking for the file's configuration anew
  // was most of the time a redraw of a styled register took.
  TAttributePass pass;
  struct TPassScope {
    TAttributePass*& Slot;
    TAttributePass* Outer;
    ~TPassScope() { Slot = Outer; }
  } scope{FAttributePass.Pass, FAttributePass.Pass};
  if (!FAttributePass.Pass) FAttributePass.Pass = &pass;
  TGrfAttrs attrs;
  const TGrfAttrKinds kinds = AttrKinds();
  for (int k = 0; k < GrfAttrKindCount; ++k)
    if (kinds.test(static_cast<std::size_t>(k)))
      attrs.push_back(TGrfAttr{static_cast<TGrfAttrKind>(k), GetAttributeByKind(static_cast<TGrfAttrKind>(k))});
  return attrs;
}

void TGrfObject::SetAttributes(const TGrfAttrs& Attrs) {
  for (const auto& a : Attrs) SetAttributeByKind(a.Kind, a.Value);
}

TVariant TGrfObject::GetAttributeByKind(TGrfAttrKind Kind) {
  // The cross-out is the object's own; the drawing configuration (its file's palettes and styles,
  // six definitions looked up in the cache) is asked for only by what depends on it. A style's
  // sample answers every kind of its attributes for each object drawn in that style.
  switch (Kind) {
    case akCrossOutKind: return TVariant(static_cast<std::uint8_t>(FCrossOut.Kind));
    case akCrossOutLineWidth: return TVariant(SizeToText(FCrossOut.LineWidth));
    case akCrossOutLineColor: return TVariant(static_cast<std::uint16_t>(FCrossOut.LineColor));
    case akCrossOutLineOpacity: return TVariant(static_cast<std::uint8_t>(FCrossOut.LineOpacity));
    default: break;
  }
  const bool themed = Kind == akStyle || Kind == akLabelText || Kind == akLabeldY || Kind == akLabeldX ||
                      Kind == akLabelRotation || Kind == akLabelShow;
  const TGrfDrawCfg cfg = themed || FAttributeApplyStyle ? AttributeDrawCfg() : EmptyGrfDrawCfg();
  TTextCfg ld = FLabelDisplay;
  if (FAttributeApplyStyle) {
    std::string name;
    StyleApplyLabelDisp(cfg, name, ld);
  }
  const TGrfLabel label = themed ? LabelOf(cfg.LabelTheme) : TGrfLabel{};
  switch (Kind) {
    case akStyle: return TVariant(GetStyle(cfg.StyleTheme));
    case akLabelText: return TVariant(label.Text);
    case akLabeldY: return TVariant(label.Move.Y);
    case akLabeldX: return TVariant(label.Move.X);
    case akLabelRotation: return TVariant(static_cast<double>(label.Rotation));
    case akLabelShow: return TVariant(label.Show);
    case akLabelFontName: return TVariant(ld.FontName);
    case akLabelFontHeight: return TVariant(SizeToText(ld.Height));
    case akLabelFontStyles: {
      TVariant v;
      FontStylesToVariant(ld.FontStyles, v);
      return v;
    }
    case akLabelHorzJustification: return TVariant(static_cast<std::uint8_t>(ld.Justification.Horz));
    case akLabelVertJustification: return TVariant(static_cast<std::uint8_t>(ld.Justification.Vert));
    case akLabelSymbolRotation: return TVariant(static_cast<std::uint8_t>(ld.Rotation));
    case akLabelMoveY: return TVariant(ld.MoveY);
    case akLabelMoveX: return TVariant(ld.MoveX);
    case akLabelColor: return TVariant(static_cast<std::uint16_t>(ld.Color));
    case akLabelOpacity: return TVariant(static_cast<std::uint8_t>(ld.Opacity));
    default: return TVariant();
  }
}

void TGrfObject::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  std::int32_t styleTheme = 0, labelTheme = 0;
  Ref<ILayerGRF> grf = ObjLayerGrf();
  if (Ref<ILayerGrfCfg> lc = grf ? grf->Cfg() : nullptr) {
    styleTheme = lc->ActiveStyleTheme();
    labelTheme = lc->ActiveLabelTheme();
  }
  if (ApplyCrossOutAttr(FCrossOut, Kind, Value) || ApplyLabelDispAttr(FLabelDisplay, Kind, Value)) return;
  switch (Kind) {
    case akStyle: SetStyle(styleTheme, AttrToText(Value)); break;
    case akLabelText: SetLabelText(labelTheme, AttrToText(Value)); break;
    case akLabeldY: {
      TMapCoordF m = LabelOf(labelTheme).Move;
      m.Y = AttrToFloat(Value, m.Y);
      SetLabelMove(labelTheme, m);
      break;
    }
    case akLabeldX: {
      TMapCoordF m = LabelOf(labelTheme).Move;
      m.X = AttrToFloat(Value, m.X);
      SetLabelMove(labelTheme, m);
      break;
    }
    case akLabelRotation:
      SetLabelRotation(labelTheme, static_cast<float>(AttrToFloat(Value, LabelOf(labelTheme).Rotation)));
      break;
    case akLabelShow: SetLabelShow(labelTheme, AttrToBool(Value, true)); break;
    default: break;
  }
}

void TGrfObject::ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) {
  const TGrfAttrKinds kinds = AttrKinds();
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const auto kind = static_cast<TGrfAttrKind>(k);
    if (!kinds.test(static_cast<std::size_t>(k)) || GrfAttrDefs[kind].AttrType != atColor) continue;
    const std::int64_t index = AttrToInt(GetAttributeByKind(kind), 0);
    const TARGB color = index >= 0 && static_cast<std::size_t>(index) < OldPalette.size()
                            ? OldPalette[static_cast<std::size_t>(index)].Color
                            : 0xFF000000u;
    SetAttributeByKind(kind, TVariant(static_cast<std::uint16_t>(NearestPaletteIndex(color, NewPalette))));
  }
}

void TGrfObject::ForObjects(const TGrfReadProc& Proc) { Proc(Ref<IGrfObject>(this)); }

// ---------------------------------------------------------------------------------------------
// Binary forms

std::uint8_t TGrfObject::ReadPartVersion(TGrfReader& Data) { return FVersion.IsNull() ? 0 : Data.U8(); }

TMapCoordF TGrfObject::ReadCoord(TGrfReader& Data) {
  const std::uint32_t y = Data.U32();
  const std::uint32_t x = Data.U32();
  if (FDefinition == gdOldPointDef) return TMapCoordF{y / 4000000000.0, x / 4000000000.0};
  return TMapCoordF{y / 1000.0, x / 1000.0};
}

void TGrfObject::WriteCoord(TGrfWriter& Data, const TMapCoordF& Point) { Data.CoordI(CoordToStored(Point)); }

void TGrfObject::WriteElements(TGrfWriter& Data, const TLines& Elements) {
  // The object's name is made only for the error.
  auto count = [&](std::size_t N) {
    if (N > 0xFFFF) return StoredCount(N, ClassName() + " " + GrfIdtText(FIdt));
    return static_cast<std::uint16_t>(N);
  };
  Data.U16(count(Elements.size()));
  for (const auto& e : Elements) {
    Data.U16(count(e.size()));
    Data.Coords(e.data(), e.size());
  }
}

TLines TGrfObject::ReadElements(TGrfReader& Data, bool OldElementByte, const char* ElementsWhat,
                                const char* VerticesWhat) {
  TLines e(Data.Count(Data.U16(), OldElementByte ? 3 : 2, ElementsWhat));
  const double unit = FDefinition == gdOldPointDef ? 4000000000.0 : 1000.0;
  for (auto& l : e) {
    if (OldElementByte) Data.U8();
    l.resize(Data.Count(Data.U16(), 8, VerticesWhat));
    // The count is checked against the bytes left, so the points are read without a check each.
    const std::uint8_t* p = Data.Data() + Data.Pos();
    for (auto& q : l) {
      q = TMapCoordF{TGrfReader::Get32(p) / unit, TGrfReader::Get32(p + 4) / unit};
      p += 8;
    }
    Data.Skip(8 * l.size());
  }
  return e;
}

namespace {
[[noreturn]] void VersionError(const char* Text, int Version) {
  throw EGrfDataError(std::string(Text) + std::to_string(Version) + ")");
}

void WriteTextCfg(TGrfWriter& w, const TTextCfg& t) {
  w.U8(1);
  w.Utf16(t.FontName);
  w.MapSize(t.Height);
  w.U8(t.FontStyles);
  w.U8(t.Justification.Horz);
  w.U8(t.Justification.Vert);
  w.U8(t.Rotation);
  w.F64(t.MoveY);
  w.F64(t.MoveX);
  w.U16(t.Color);
  w.U8(t.Opacity);
}

// A label position: the move plus 1 000 000 m, in thousandths.
void WriteLabelMove(TGrfWriter& w, const TMapCoordF& Move) {
  w.U32(MetresToStored(Move.Y + 1000000.0));
  w.U32(MetresToStored(Move.X + 1000000.0));
}

TMapCoordF ReadLabelMove(TGrfReader& r) {
  const std::uint32_t y = r.U32();
  const std::uint32_t x = r.U32();
  return TMapCoordF{y / 1000.0 - 1000000.0, x / 1000.0 - 1000000.0};
}

// Lines of a text split at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' || Text[i] == '\n') {
      lines.push_back(Text.substr(start, i - start));
      if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < Text.size()) lines.push_back(Text.substr(start));
  return lines;
}
}  // namespace

void TGrfObject::LoadLabelDisplay(TGrfReader& Data) {
  const std::uint8_t ver = Data.U8();
  if (ver > 1) VersionError("neznámá verze atributů popisky (", ver);
  TTextCfg t;
  t.FontName = ver == 1 ? Data.Utf16(Data.I32()) : Data.Ansi(Data.I32());
  t.Height = Data.MapSize();
  t.FontStyles = Data.U8();
  t.Justification.Horz = static_cast<THorzJustification>(Data.U8());
  t.Justification.Vert = static_cast<TVertJustification>(Data.U8());
  t.Rotation = static_cast<TSymbolRotation>(Data.U8());
  t.MoveY = Data.F64();
  t.MoveX = Data.F64();
  t.Color = Data.U16();
  t.Opacity = Data.U8();
  FLabelDisplay = t;
}

void TGrfObject::SaveLabelDisplay(TGrfWriter& Data) { WriteTextCfg(Data, FLabelDisplay); }

void TGrfObject::ReadLabels(TGrfReader& Data) {
  const std::uint8_t ver = ReadPartVersion(Data);
  if (ver > 4) VersionError("neznámá verze popisky (", ver);
  if (ver >= 3) {
    // Theme, text count, position, rotation and Show: at least 21 bytes a label.
    const std::size_t n = Data.Count(Data.I32(), 21, "počet popisek");
    TGrfLabels labels;
    labels.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      TGrfLabel l;
      l.Theme = Data.I32();
      l.Text = ver == 4 ? Data.Utf16(Data.I32()) : Data.Ansi(Data.I32());
      l.Move = ReadLabelMove(Data);
      l.Rotation = Data.F32();
      l.Show = Data.U8() != 0;
      labels.push_back(std::move(l));
    }
    FLabels = std::move(labels);
    return;
  }
  TGrfLabel l;
  if (ver == 2) {
    l.Move = ReadLabelMove(Data);
    l.Rotation = Data.F32();
    l.Text = Data.Ansi(Data.I32());
    l.Show = Data.U8() != 0;
  } else {
    l.Move.Y = Data.F32();
    l.Move.X = Data.F32();
    l.Rotation = Data.F32();
    l.Text = Data.Ansi(Data.U8());
    l.Show = true;
    if (ver == 0) Data.Ansi(Data.U8());
  }
  l.Theme = FLabels.empty() ? 0 : FLabels.front().Theme;
  FLabels = TGrfLabels{l};
}

void TGrfObject::ReadPart(std::uint8_t Tag, TGrfReader& Data) {
  switch (Tag) {
    case gtStyles: {
      const std::uint8_t ver = Data.U8();
      if (ver > 1) VersionError("neznámá verze stylu (", ver);
      const std::size_t n = Data.Count(Data.I32(), 8, "počet stylů");
      TGrfStyles styles;
      styles.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        TGrfStyle s;
        s.Theme = Data.I32();
        s.Style = ver == 1 ? Data.Utf16(Data.I32()) : Data.Ansi(Data.I32());
        styles.push_back(std::move(s));
      }
      FStyles = std::move(styles);
      break;
    }
    case gtDisplay: LoadDisplay(Data); break;
    case gtDescription: LoadDescription(Data); break;
    case gtExtDb: {
      const std::uint8_t ver = ReadPartVersion(Data);
      if (ver > 1) VersionError("neznámá verze tabulky ext. db. (", ver);
      const std::size_t n = Data.Count(Data.U16(), ver == 1 ? 4 : 1, "počet tabulek");
      std::vector<std::string> links;
      links.reserve(n);
      for (std::size_t i = 0; i < n; ++i) links.push_back(ver == 1 ? Data.Utf16(Data.I32()) : Data.Ansi(Data.U8()));
      FTableExtDb = std::move(links);
      break;
    }
    case gtOldText: {
      ReadPartVersion(Data);
      Data.Skip(Data.Count(Data.I32(), 1, "bývalý textový popis"));
      break;
    }
    case gtLabels: ReadLabels(Data); break;
    case gtAppData: {
      const std::uint8_t ver = ReadPartVersion(Data);
      if (ver > 1) VersionError("neznámá verze aplikačních dat (", ver);
      const std::string text = ver == 1 ? Data.Utf16(Data.I32()) : Data.Ansi(Data.I32());
      FAppData = SplitLines(text);
      break;
    }
    case gtNvData:
    case gtIdtHistory: {
      const std::uint8_t ver = Data.U8();
      if (ver != 0) VersionError("neznámá verze historie idt (", ver);
      const std::size_t n = Data.Count(Data.U16(), TGrfIdt::StoredSize, "počet identifikátorů");
      TGrfIdts idts;
      idts.reserve(n);
      for (std::size_t i = 0; i < n; ++i) idts.push_back(Data.Idt());
      FIdtHistory = std::move(idts);
      break;
    }
    case gtGid: {
      const std::uint8_t ver = Data.U8();
      if (ver != 0) VersionError("neznámá verze GID (", ver);
      FGid = Data.I64();
      break;
    }
    case gtLabelDisplay: LoadLabelDisplay(Data); break;
    case gtCrossOut: {
      const std::uint8_t ver = Data.U8();
      if (ver != 0) VersionError("neznámá verze stylu (", ver);
      TCrossOut c;
      c.Kind = static_cast<TCrossKind>(Data.U8());
      c.LineWidth = Data.MapSize();
      c.LineColor = Data.U16();
      c.LineOpacity = Data.U8();
      FCrossOut = c;
      break;
    }
    default: throw EGrfDataError("neznámý druh ToC");
  }
}

namespace {

// The dynamic part ended before its end tag: the parts read until then stand, the fields cut off
// read as zeros. A row is still shown (LoadFromData logs it); lists and groups refuse it.
class EGrfDataEnd : public EGrfDataError {
public:
  EGrfDataEnd(const std::string& Message, std::string Section)
      : EGrfDataError(Message), Section(std::move(Section)) {}
  std::string Section;
};

}  // namespace

void TGrfObject::LoadFromDataDyn(TGrfReader& Data) {
  std::uint8_t last = gtEnd;
  for (;;) {
    std::uint8_t tag = 0;
    if (!Data.NextByte(tag))
      throw EGrfDataEnd("neznámá chyba při čtení sekce " + GrfSectionName(last), GrfSectionName(last));
    if (tag == gtEnd) return;
    if (tag < gtStyles || tag > gtCrossOut) throw EGrfDataError("neznámý druh ToC");
    ReadPart(tag, Data);
    last = tag;
  }
}

void TGrfObject::WriteDyn(TGrfWriter& Data, bool DropDefaultLabels) {
  // The labels without the default ones; copied only when there are default ones to leave out.
  std::size_t defaults = 0;
  for (const auto& l : FLabels)
    if (IsDefaultLabel(l)) ++defaults;
  TGrfLabels keptCopy;
  if (defaults != 0) {
    keptCopy.reserve(FLabels.size() - defaults);
    for (const auto& l : FLabels)
      if (!IsDefaultLabel(l)) keptCopy.push_back(l);
    if (DropDefaultLabels) FLabels = keptCopy;
  }
  const TGrfLabels& kept = defaults != 0 ? keptCopy : FLabels;
  static constexpr std::uint8_t order[] = {gtNvData, gtDescription, gtStyles, gtDisplay,
                                           gtCrossOut, gtLabels, gtLabelDisplay, gtAppData,
                                           gtExtDb, gtIdtHistory, gtGid, gtEnd};
  for (std::uint8_t tag : order) {
    if (tag == gtLabels) {
      if (!EntityExist(gtLabels) || kept.empty()) continue;
    } else if (!EntityExist(tag)) {
      continue;
    }
    Data.U8(tag);
    switch (tag) {
      case gtDescription: SaveDescription(Data); break;
      case gtStyles:
        Data.U8(1);
        Data.I32(static_cast<std::int32_t>(FStyles.size()));
        for (const auto& s : FStyles) {
          Data.I32(s.Theme);
          Data.Utf16(s.Style);
        }
        break;
      case gtDisplay: SaveDisplay(Data); break;
      case gtCrossOut:
        Data.U8(0);
        Data.U8(FCrossOut.Kind);
        Data.MapSize(FCrossOut.LineWidth);
        Data.U16(FCrossOut.LineColor);
        Data.U8(FCrossOut.LineOpacity);
        break;
      case gtLabels:
        Data.U8(4);
        Data.I32(static_cast<std::int32_t>(kept.size()));
        for (const auto& l : kept) {
          Data.I32(l.Theme);
          Data.Utf16(l.Text);
          WriteLabelMove(Data, l.Move);
          Data.F32(l.Rotation);
          Data.U8(l.Show ? 1 : 0);
        }
        break;
      case gtLabelDisplay: SaveLabelDisplay(Data); break;
      case gtAppData: {
        std::size_t size = 0;
        for (const auto& line : FAppData) size += line.size() + 2;
        std::string text;
        text.reserve(size);
        for (const auto& line : FAppData) {
          text += line;
          text += "\r\n";
        }
        Data.U8(1);
        Data.Utf16(text);
        break;
      }
      case gtExtDb:
        Data.U8(1);
        if (FTableExtDb.size() > 0xFFFF) throw EGrfDataError("příliš mnoho připojených tabulek");
        Data.U16(static_cast<std::uint16_t>(FTableExtDb.size()));
        for (const auto& t : FTableExtDb) Data.Utf16(t);
        break;
      case gtIdtHistory:
        Data.U8(0);
        if (FIdtHistory.size() > 0xFFFF) throw EGrfDataError("příliš dlouhá historie identifikátoru");
        Data.U16(static_cast<std::uint16_t>(FIdtHistory.size()));
        for (const auto& i : FIdtHistory) Data.Idt(i);
        break;
      case gtGid:
        Data.U8(0);
        Data.I64(FGid);
        break;
      default: break;
    }
  }
}

void TGrfObject::SaveToDataDyn(TGrfWriter& Data) { WriteDyn(Data, true); }

namespace {
std::string KindNameOf(TGrfKind Kind) { return GrfKindName(Kind); }
}  // namespace

bool TGrfObject::SaveToData(TGrfFileRec& Rec) {
  // The row's old stream may take the new bytes when the row alone holds it.
  Ref<IStreamAdapter> stream = std::move(Rec.Data);
  Rec = TGrfFileRec{};
  Rec.Idt = FIdt;
  try {
    const TMapRectF r = Rect(0);
    Rec.Rect.P1 = TMapCoordI{MetresToStored(r.P1.Y), MetresToStored(r.P1.X)};
    Rec.Rect.P2 = TMapCoordI{MetresToStored(r.P2.Y), MetresToStored(r.P2.X)};
    Rec.History = FHistory;
    Rec.ExpireTime = FExpireTime;
    Rec.Version = GrfCurrentVersion();
    Rec.Store1 = FStore1;
    Rec.Store2 = FStore2;
    // The dynamic part is written into the thread's scratch buffer, which keeps its memory from
    // row to row, and the row's stream gets it in one allocation of its exact size. A row saved
    // while another is being written (an object saving another) takes a buffer of its own.
    static thread_local std::vector<std::uint8_t> scratch;
    static thread_local bool scratchInUse = false;
    std::vector<std::uint8_t> own;
    const bool useScratch = !scratchInUse;
    std::vector<std::uint8_t>& bytes = useScratch ? scratch : own;
    bytes.clear();
    struct TScratchHold {
      bool& InUse;
      bool Held;
      ~TScratchHold() {
        if (!Held) return;
        InUse = false;
        // A very large row (an embedded picture) does not keep its memory for the thread's life.
        if (scratch.capacity() > (std::size_t(1) << 20)) std::vector<std::uint8_t>().swap(scratch);
      }
    } hold{scratchInUse, useScratch};
    scratchInUse = true;
    TGrfWriter w(bytes);
    SaveToDataDyn(w);
    StoreBytesInIStream(stream, bytes.data(), bytes.size());
    Rec.Data = std::move(stream);
    return true;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in SaveToData (druh: %s; text: %s)", ClassName(), KindNameOf(Kind()), e.what());
    Rec.Data = nullptr;
    return false;
  }
}

bool TGrfObject::CheckVersion(std::string& LogText) {
  const TVersion cur = GrfCurrentVersion();
  if (FVersion.Major > cur.Major || (FVersion.Major == cur.Major && FVersion.Minor > cur.Minor)) {
    LogText = Format("neznámá verze objektu (%d.%d)", static_cast<int>(FVersion.Major), static_cast<int>(FVersion.Minor));
    return false;
  }
  if (FVersion.Major < cur.Major) {
    LogText = Format("příliš stará verze objektu (%d.%d)", static_cast<int>(FVersion.Major), static_cast<int>(FVersion.Minor));
    return false;
  }
  return true;
}

bool TGrfObject::LoadFromData(const TGrfFileRec& Rec, std::string& LogText) {
  LogText.clear();
  Clear();
  if (Rec.Idt.Kind != Kind()) {
    LogText = "druh záznamu neodpová načítanému objektu";
    return false;
  }
  FIdt = Rec.Idt;
  FHistory = Rec.History;
  FExpireTime = Rec.ExpireTime;
  FVersion = Rec.Version;
  FStore1 = Rec.Store1;
  FStore2 = Rec.Store2;
  if (!CheckVersion(LogText)) return false;
  if (!Rec.Data) {
    LogText = "dynamická část záznamu nenalezena";
    return false;
  }
  try {
    std::vector<std::uint8_t> buffer;
    TGrfReader r = RowStreamBytes(Rec.Data, buffer);
    LoadFromDataDyn(r);
  } catch (const EGrfDataEnd& e) {
    // A damaged row is shown rather than dropped, and named in the log so that it can be found.
    WriteLogFmt(mtWrn, "%s: záznam objektu končí předčasně v sekci %s, chybějící údaje jsou nulové (Idt: %d/%d/%d/%d)",
                ClassName(), e.Section, static_cast<int>(FIdt.Kind), static_cast<int>(FIdt.Level), FIdt.Specif,
                FIdt.Number);
  } catch (const std::exception& e) {
    LogText = std::string("chyba čtení objektu: ") + e.what();
    return false;
  }
  return true;
}

bool TGrfObject::SaveToStreamData(TGrfWriter& Data) {
  const std::size_t start = Data.Size();
  try {
    Data.Idt(FIdt);
    Data.History(FHistory);
    Data.Version(GrfCurrentVersion());
    Data.F64(FExpireTime);
    Data.I32(FStore1);
    Data.I32(FStore2);
    SaveToDataDyn(Data);
    return true;
  } catch (const std::exception& e) {
    Data.Out().resize(start);
    WriteLogFmt(mtErr, "%s: Error in SaveToStream (druh: %s; text: %s)", ClassName(), KindNameOf(Kind()), e.what());
    return false;
  }
}

bool TGrfObject::SaveToStream(const Ref<IStream>& Data) {
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  if (!SaveToStreamData(w)) return false;
  try {
    IStreamWriteBytes(Data, bytes);
  } catch (const std::exception& e) {
    WriteLog(mtErr, ClassName() + ": " + e.what());
    return false;
  }
  return true;
}

bool TGrfObject::LoadFromStreamData(TGrfReader& Data, std::string& LogText) {
  LogText.clear();
  const TGrfKind kind = Kind();
  FIdt = Data.Idt();
  if (FIdt.Kind != kind) {
    LogText = "druh záznamu neodpová načítanému objektu";
    return false;
  }
  FHistory = Data.History();
  FVersion = Data.Version();
  FExpireTime = Data.F64();
  FStore1 = Data.I32();
  FStore2 = Data.I32();
  if (!CheckVersion(LogText)) return false;
  try {
    LoadFromDataDyn(Data);
  } catch (const std::exception& e) {
    LogText = std::string("Chyba čtení objektu: ") + e.what();
    return false;
  }
  return true;
}

bool TGrfObject::LoadFromStream(const Ref<IStream>& Data, std::string& LogText) {
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(Data, buffer, false, start);
  const bool ok = LoadFromStreamData(r, LogText);
  if (Data) Data->Seek(start + static_cast<std::int64_t>(r.Pos()), STREAM_SEEK_SET, nullptr);
  return ok;
}

}  // namespace korvi
