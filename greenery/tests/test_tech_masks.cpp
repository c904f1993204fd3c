// The masks of the technical and special kinds (the path and the sixteen others), driven offscreen
// with widget events over a table of the kinds: each in view, edit, create, carry and repair;
// code pairs, field rights, copy and paste within a kind, the area or length taken from the
// drawing (against GEOS where geosop is installed), the tree pit drawn as an arc, the leaves'
// areas carried in, the felled tree's taxon and health state; the runners' rights, style keys
// and labels.
#include <gtest/gtest.h>

#include <numbers>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "greenery/Korvi_TechKindDlg.h"
#include "greenery/Korvi_TechKindRun.h"
#include "greenery/tests/MaskTestKit.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjLine.h"
#include "rtl/SysUtils.h"

namespace korvi::techtest {

using namespace masktest;

std::vector<std::string> TechWords(const char* Text) {
  std::istringstream in(Text);
  std::vector<std::string> r;
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

// The right of a control: its name without the prefix "cis", "edt" or "dt".
std::string RightOf(const std::string& Control) {
  return Control.substr(Control.rfind("dt", 0) == 0 ? 2 : 3);
}

// What each kind must have, written out here rather than read from the kinds' description: its
// own editable controls, its own rights in the order they are registered, the controls Copy
// takes, the graphic kind (1 point, 2 line, 3 area), the style key of a record whose codes are
// all 3 and whose maintainer 4 was carried in, and the field and control of the value taken
// from the drawing ("" for none).
struct TTech {
  std::uint16_t Level;
  const char* Controls;
  const char* Rights;
  const char* Copied;
  int GrfKind;
  const char* Style;
  const char* Derived;
  const char* DerivedControl;
};

const std::vector<TTech>& Techs() {
  static const std::vector<TTech> r{
      {100, "cisTyp edtPocet edtVymera", "Typ Pocet Vymera", "cisTyp edtPocet edtVymera", 1, "100\\4\\3", "", ""},
      {111, "cisPovrch cisKategorie", "Povrch Kategorie", "cisPovrch cisKategorie", 3, "111\\4\\3\\3", "Vymera",
       "edtVymera"},
      {112, "edtPocetSchodu edtDelka", "PocetSchodu Delka", "edtPocetSchodu edtDelka", 3, "112\\4", "Vymera",
       "edtVymera"},
      {113, "cisTyp", "Typ", "cisTyp", 3, "113\\4\\3", "Vymera", "edtVymera"},
      {114, "cisTyp", "Typ", "cisTyp", 3, "114\\4\\3", "Vymera", "edtVymera"},
      {115, "cisTyp edtDelkaMer edtVymera edtVyska", "Typ DelkaMer Vyska Vymera", "cisTyp edtVyska", 2, "115\\4\\3",
       "Delka", "edtDelka"},
      {116, "cisTyp edtDelkaMer edtVyska", "Typ DelkaMer Vyska", "cisTyp edtVyska", 2, "116\\4\\3", "Delka",
       "edtDelka"},
      {117, "cisTyp", "Typ", "cisTyp", 3, "117\\4\\3", "Vymera", "edtVymera"},
      {118, "", "", "", 3, "118\\4", "Vymera", "edtVymera"},
      {122, "cisTyp", "Typ", "cisTyp", 1, "122\\4\\3", "", ""},
      {123, "cisTyp", "Typ", "cisTyp", 1, "123\\4\\3", "", ""},
      {124, "cisTyp", "Typ", "cisTyp", 1, "124\\4\\3", "", ""},
      {125, "cisVyuziti cisZavlaha cisTypHrana cisTypMriz", "Vyuziti Zavlaha TypHrana TypMriz",
       "cisVyuziti cisZavlaha cisTypHrana cisTypMriz", 3, "", "Vymera", "edtVymera"},
      {126,
       "edtObvodKmene edtInvCislo cisDuvodKaceni dtDatumKaceniOd dtDatumKaceniDo cisNovaVysadba dtDatumNoveVysadby "
       "cisNahradniVysadba dtDatumNahradniVysadby cisPamatkoveChraneno edtZadatel cisSouhlasVydal",
       "Taxon ObvodKmene InvCislo DuvodKaceni DatumKaceniOd DatumKaceniDo NovaVysadba DatumNoveVysadby "
       "NahradniVysadba DatumNahradniVysadby PamatkoveChraneno Zadatel SouhlasVydal",
       "edtObvodKmene cisDuvodKaceni dtDatumKaceniOd dtDatumKaceniDo cisNovaVysadba dtDatumNoveVysadby "
       "cisNahradniVysadba dtDatumNahradniVysadby cisPamatkoveChraneno edtZadatel cisSouhlasVydal",
       1, "126\\4", "", ""},
      {130, "", "", "", 3, "130\\4", "Vymera", "edtVymera"},
      {150, "cisTyp edtDelkaMer", "Typ DelkaMer", "cisTyp", 2, "150\\4\\3", "Delka", "edtDelka"},
      {161, "cisZpusobSberu", "ZpusobSberu", "cisZpusobSberu", 3, "161\\3", "", ""},
  };
  return r;
}

std::string TechTrace(const TTech& K) { return "level " + std::to_string(K.Level); }

class TTestTechDlg : public TTechKindDlg {
public:
  using TTechKindDlg::TTechKindDlg;
  std::vector<std::string> Messages;

protected:
  void Warning(const std::string& Text) override { Messages.push_back("W: " + Text); }
  void Error(const std::string& Text) override { Messages.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Messages.push_back("Q: " + Text);
    return true;
  }
};

// The value a control shows: a code, a number, a date, or a text's length.
double TechShown(QWidget* W) {
  if (auto* b = dynamic_cast<TcrCodeBook*>(W)) return static_cast<double>(b->Code());
  if (auto* n = dynamic_cast<TcrNumericEdit*>(W)) return n->AsDouble();
  if (auto* d = dynamic_cast<TcrDateEdit*>(W)) return d->Date();
  if (auto* e = dynamic_cast<TcrEdit*>(W)) return static_cast<double>(e->Text().size());
  ADD_FAILURE() << "no value";
  return -1;
}

// Enters a value as a user does: a code through its numeric twin, a number or a text typed; a
// date is set (a date is 1000 + the value given).
void TechEnter(TTechKindDlg* D, const std::string& Control, int Value) {
  if (Control.rfind("cis", 0) == 0) {
    QWidget* twin = D->Control("num" + Control.substr(3));
    ASSERT_TRUE(twin) << Control;
    Retype(twin, std::to_string(Value).c_str());
    Leave(twin);
  } else if (auto* d = dynamic_cast<TcrDateEdit*>(D->Control(Control))) {
    d->SetDate(1000 + Value);
  } else {
    QWidget* edit = D->Control(Control);
    ASSERT_TRUE(edit) << Control;
    // A text edit takes as many characters as the value.
    Retype(edit, dynamic_cast<TcrNumericEdit*>(edit) ? std::to_string(Value).c_str()
                                                       : std::string(static_cast<std::size_t>(Value), 'x').c_str());
  }
}

double TechExpected(QWidget* W, int Value) {
  return dynamic_cast<TcrDateEdit*>(W) ? 1000 + Value : Value;
}

class TechMasks : public Masks {
protected:
  void SetUp() override {
    Masks::SetUp();
    Ref<test::TTestCodeBookMgr> m = Books();
    for (const char* book : {"TYPMOBILNIZELEN", "POVRCHCESTA", "KATEGORIECESTA", "TYPHRISTE", "TYPVODNIPLOCHY",
                             "TYPOPERNEZIDKY", "TYPOPLOCENI", "TYPDROBNESTAVBY", "TYPLAVICKA", "TYPJINEDOPLNKY",
                             "TYPZAHRADNIHYDRANT", "VYUZITIRABATKO", "ZAVLAHARABATKO", "TYPHRANARABATKO",
                             "TYPMRIZRABATKO", "DUVODKACENISTROMU", "EXISTUJE", "SOUHLASKACENISTROMU", "TYPPOSYP",
                             "ZPUSOBSBERU", "STAV", "ZDRAVSTAV"})
      m->Item(book, 2, "druhá").Item(book, 3, "třetí").Item(book, 4, "čtvrtá");
    m->Item("KATEGORIECESTAPOP", 3, "K3").Item("POVRCHCESTAPOP", 3, "P3").Item("ZPUSOBSBERUPOP", 3, "sběr");
    SetCurrentCodeBookMgr(m);
    for (const TTech& k : Techs()) TTechKindDlg::Clipboard(k.Level) = TTechKindClip{};
  }

  // A graphic object of the kind's shape: a point, a line of 50 m (3 and 4 times 10) or an area
  // of 256 m² (a square of 16 m).
  Ref<IGrfObject> Object(const TTech& K, std::int32_t Number, double Scale = 1) {
    Ref<IGrfObject>& o = FObjects[{K.Level, Number}];
    if (o) return o;
    o = KindObject(K.GrfKind, K.Level, Number, Scale);
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(o), true));
    return o;
  }

  using TTechRec = TKindRecord;
  Ref<IKorviGrfDbFile> TechTable(std::uint16_t Level) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(Level, true, true);
    return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  }
  std::unique_ptr<TTechRec> TechStored(const TTech& K, std::int32_t Number, int GrfKind = 0) {
    auto r = std::make_unique<TTechRec>();
    r->Db = TechTable(K.Level);
    r->Level = K.Level;
    r->Buf.assign(static_cast<std::size_t>(KorviDatabase(K.Level)->Rec.RecordSize), 0);
    const auto kind = static_cast<std::uint8_t>(GrfKind ? GrfKind : K.GrfKind);
    if (!r->Db->Read(TGrfIdt::Make(kind, K.Level, 0, Number), r->Buf.data(), true)) {
      r->Db = nullptr;
      return nullptr;
    }
    return r;
  }
  void TechStore(const TTech& K, std::int32_t Number, const std::function<void(std::uint8_t*)>& Fill) {
    Ref<IKorviGrfDbFile> db = TechTable(K.Level);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(K.Level)->Rec.RecordSize), 0);
    SetDbRecIdt(buf.data(), TGrfIdt::Make(static_cast<std::uint8_t>(K.GrfKind), K.Level, 0, Number));
    Fill(buf.data());
    ASSERT_TRUE(db->Write(buf.data()));
    db->RecordNull(buf.data());
  }
  bool RunTech(const TTech& K, TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry,
               std::function<void(TTestTechDlg*)> Work, std::vector<std::string>* Messages = nullptr) {
    TTestTechDlg dlg(App.get(), K.Level);
    if (Work) WhenShown<TTestTechDlg>(Work);
    const bool r = dlg.Execute(Action, Obj, Carry);
    if (Messages) *Messages = dlg.Messages;
    return r;
  }
  static const TTech& Tech(std::uint16_t Level) {
    for (const TTech& k : Techs())
      if (k.Level == Level) return k;
    throw std::out_of_range("kind");
  }
  // The expected value of the drawing's measure of a kind's object made by Object().
  static double Measure(const TTech& K, double Scale = 1) {
    return K.GrfKind == 2 ? 50 * Scale : 256 * Scale * Scale;
  }

  std::map<std::pair<std::uint16_t, std::int32_t>, Ref<IGrfObject>> FObjects;
};

// --- runners ----------------------------------------------------------------------------------

TEST_F(TechMasks, EveryKindHasItsDialogRunnerAndRights) {
  auto rec = MakeRef<TRightsRecorder>();
  App->RegisterRights(Ref<IRightsReg>(rec));
  const std::map<std::uint16_t, std::function<bool(IKorviMaskDlg*, TMaskRun*)>> classes{
#define KORVI_TECH_CLASSES(L, D, R) \
  {L, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<D*>(d) && dynamic_cast<R*>(r); }}
      KORVI_TECH_CLASSES(100, TMobilniZelenDlg, TMobilniZelenRun), KORVI_TECH_CLASSES(111, TCestaDlg, TCestaRun),
      KORVI_TECH_CLASSES(112, TSchodisteDlg, TSchodisteRun), KORVI_TECH_CLASSES(113, THristeDlg, THristeRun),
      KORVI_TECH_CLASSES(114, TVodniPlochyDlg, TVodniPlochyRun),
      KORVI_TECH_CLASSES(115, TOperneZidkyDlg, TOperneZidkyRun), KORVI_TECH_CLASSES(116, TOploceniDlg, TOploceniRun),
      KORVI_TECH_CLASSES(117, TDrobneStavbyDlg, TDrobneStavbyRun), KORVI_TECH_CLASSES(118, TZavlahaDlg, TZavlahaRun),
      KORVI_TECH_CLASSES(122, TLavickaDlg, TLavickaRun), KORVI_TECH_CLASSES(123, TJineDoplnkyDlg, TJineDoplnkyRun),
      KORVI_TECH_CLASSES(124, TZahradniHydrantDlg, TZahradniHydrantRun),
      KORVI_TECH_CLASSES(125, TRabatkoDlg, TRabatkoRun), KORVI_TECH_CLASSES(126, TKacenyStromDlg, TKacenyStromRun),
      KORVI_TECH_CLASSES(130, TPiskovisteDlg, TPiskovisteRun), KORVI_TECH_CLASSES(150, TPosypDlg, TPosypRun),
      KORVI_TECH_CLASSES(161, TListiDlg, TListiRun),
#undef KORVI_TECH_CLASSES
  };
  for (const TTech& k : Techs()) {
    SCOPED_TRACE(TechTrace(k));
    std::unique_ptr<IKorviMaskDlg> dlg = KorviMaskDlgForLevel(App.get(), k.Level);
    std::unique_ptr<TMaskRun> run = MaskRunForLevel(k.Level);
    ASSERT_TRUE(dlg && run);
    EXPECT_TRUE(classes.at(k.Level)(dlg.get(), run.get()));
    // The framework's rights of the object level come first, then the kind's own.
    auto base = MakeRef<TRightsRecorder>();
    TObjMaskRun plain(k.Level);
    plain.Rights = Ref<IRightsReg>(base);
    plain.RegisterRights();
    const std::string prefix = "AppDb\\" + std::to_string(k.Level) + "\\";
    std::vector<std::string> all;
    for (const auto& [key, caption] : rec->Rights)
      if (key.rfind(prefix, 0) == 0) all.push_back(key.substr(prefix.size()));
    ASSERT_GE(all.size(), base->Rights.size());
    for (std::size_t i = 0; i < base->Rights.size(); ++i) EXPECT_EQ(prefix + all[i], base->Rights[i].first);
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(base->Rights.size()), all.end()),
              TechWords(k.Rights));
  }
  // With these kinds every level that has an attribute table has its mask and runner.
  for (const TKorviDatabaseDef& def : KorviDatabases()) {
    SCOPED_TRACE(def.Rec.LevelNumber);
    EXPECT_TRUE(KorviMaskDlgForLevel(App.get(), def.Rec.LevelNumber));
    EXPECT_TRUE(MaskRunForLevel(def.Rec.LevelNumber));
  }
  std::map<std::string, std::string> caption(rec->Rights.begin(), rec->Rights.end());
  const auto last = [&](const char* Key) { return caption[Key].substr(caption[Key].rfind('\\') + 1); };
  EXPECT_EQ(last("AppDb\\111\\Povrch"), "Typ povrchu cesty");
  EXPECT_EQ(last("AppDb\\126\\SouhlasVydal"), "Kdo vydal souhlas");
  EXPECT_EQ(last("AppDb\\100\\Typ"), "Typ mobilní zeleň");
  EXPECT_EQ(last("AppDb\\161\\ZpusobSberu"), "Způsob sběru");
  // A technical kind has no planted kind's items.
  EXPECT_EQ(caption.count("AppDb\\111\\Kontakt"), 0u);
  EXPECT_EQ(caption.count("AppDb\\111\\Taxony"), 0u);
}

TEST_F(TechMasks, StyleKeysAndLabelsComeFromTheRecord) {
  const std::string sep = DefaultFormatSettings().DecimalSeparator;
  struct TCase {
    std::uint16_t Level;
    std::vector<std::pair<const char*, double>> Values;  // doubles, 32-bit codes and 16-bit counts
    const char* Inv;
    std::int32_t Theme;
    const char* Style;  // nullptr: the caller's text stays
    std::string Label;  // "caller": it stays
  } cases[] = {
      {111, {{"Udrzovatel", 4}, {"Kategorie", 2}, {"Povrch", 3}, {"Vymera", 12.5}}, "", 0, "111\\4\\2\\3",
       "P3-12" + sep + "5"},
      {111, {{"Kategorie", 3}, {"Povrch", 3}, {"Vymera", 12.5}}, "", 1, nullptr, "K3P3-12" + sep + "5"},
      {111, {}, "", 0, "111\\0\\0\\0", "0"},  // no label text: the measure alone, no "-" to read as a minus
      {111, {{"Vymera", 12.5}}, "", 2, nullptr, "caller"},
      {111, {{"Vymera", 1e-7}}, "", 1, nullptr, FloatToStr(1e-7)},
      {100, {{"Udrzovatel", 2}, {"Typ", 5}, {"Pocet", 7}, {"Vymera", 3.25}}, "", 0, "100\\2\\5", "3" + sep + "25"},
      {112, {{"Udrzovatel", 2}, {"Delka", 9}, {"Vymera", 40}}, "", 1, nullptr, "40"},
      {112, {{"Udrzovatel", 2}}, "", 0, "112\\2", "0"},
      {113, {{"Udrzovatel", 4}, {"Typ", 2}, {"Vymera", 100}}, "", 0, "113\\4\\2", "100"},
      {115, {{"Udrzovatel", 1}, {"Typ", 2}, {"Delka", 12.3}, {"DelkaMer", 12.5}}, "", 0, "115\\1\\2", "12" + sep + "5"},
      {116, {{"Delka", 12.3}, {"DelkaMer", 0}}, "", 1, nullptr, "0"},
      {150, {{"Typ", 6}, {"DelkaMer", 7.75}}, "", 0, "150\\0\\6", "7" + sep + "75"},
      {118, {{"Udrzovatel", 9}, {"Vymera", 2}}, "", 0, "118\\9", "2"},
      {130, {{"Vymera", 2}}, "", 2, nullptr, "caller"},
      {122, {{"Udrzovatel", 2}, {"Typ", 5}}, "", 0, "122\\2\\5", ""},
      {123, {{"Typ", 5}}, "", 1, nullptr, ""},
      {124, {{"Typ", 5}}, "", 2, nullptr, "caller"},
      {125, {{"Vyuziti", 3}, {"Vymera", 0}}, "", 0, "", "0"},
      {125, {{"Vymera", 4.5}}, "", 1, nullptr, "4" + sep + "5"},
      {126, {{"Udrzovatel", 2}, {"Taxon", 12}}, "KS-9", 0, "126\\2", "KS-9"},
      {126, {}, "", 1, nullptr, ""},
      {161, {{"Udrzovatel", 7}, {"ZpSberu", 3}, {"Vymera", 125}}, "", 0, "161\\3", "sběr-125"},
      {161, {{"ZpSberu", 9}, {"Vymera", 125}}, "", 1, nullptr, "125"},  // no label text for the code
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Level) + " theme " + std::to_string(c.Theme));
    const TKorviDatabaseDef* def = KorviDatabase(c.Level);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(def->Rec.RecordSize), 0);
    for (const auto& [field, value] : c.Values) {
      const TjivField* f = nullptr;
      for (const TjivField& x : def->Rec.FieldDef)
        if (x.Name == field) f = &x;
      ASSERT_TRUE(f || std::string_view(field) == "Udrzovatel") << field;
      if (f && f->DataType == jivDouble) KorviSetRecDouble(rec.data(), c.Level, field, value);
      else if (f && f->DataType == jivWord16) KorviSetRecWord(rec.data(), c.Level, field, static_cast<std::uint16_t>(value));
      else KorviSetRecInt32(rec.data(), c.Level, field, static_cast<std::int32_t>(value));
    }
    const int inv = KorviRecordOffset(def->Rec, "InvCislo");
    if (inv >= 0) JivSlotSetText(rec.data() + inv, c.Inv);
    std::unique_ptr<TMaskRun> run = MaskRunForLevel(c.Level);
    ASSERT_TRUE(run);
    std::string style = "caller", label = "caller";
    run->StyleFromDb(c.Theme, rec.data(), style);
    run->LabelFromDb(c.Theme, rec.data(), label);
    EXPECT_EQ(style, c.Style ? c.Style : "caller");
    EXPECT_EQ(label, c.Label);
    if (inv >= 0) JivSlotClear(rec.data() + inv);
  }
}

// --- the masks in their modes -----------------------------------------------------------------

TEST_F(TechMasks, EveryKindInCreateEditViewCarryAndRepair) {
  for (const TTech& k : Techs()) {
    SCOPED_TRACE(TechTrace(k));
    Ref<IGrfObject> obj = Object(k, 1);
    const bool derived = *k.Derived != 0;
    TCarryRec carry;
    carry.Udrzovatel = 4;
    carry.Svz = {100, 20, 5};
    carry.Svz2 = {10, 0, 0};
    const std::vector<std::string> controls = TechWords(k.Controls);
    // Create: the drawing's measure is shown before the user types; every code typed into its
    // twin is written.
    ASSERT_TRUE(RunTech(k, matCreate, obj, carry, [&](TTestTechDlg* d) {
      EXPECT_NE(d->windowTitle().toStdString().find(" - zakládání"), std::string::npos);
      EXPECT_FALSE(d->sbtClip->isHidden());
      if (derived) {
        EXPECT_EQ(TechShown(d->Control(k.DerivedControl)), Measure(k));
        EXPECT_TRUE(IsReadOnly(d->Control(k.DerivedControl)));
      }
      for (const std::string& c : controls)
        if (c.rfind("cis", 0) == 0) TechEnter(d, c, 3);
      Shot(d, "mask_tech_" + std::to_string(k.Level) + "_create");
      Click(d->OKBtn);
    }));
    std::unique_ptr<TTechRec> r = TechStored(k, 1);
    ASSERT_TRUE(r);
    for (const std::string& c : controls)
      if (c.rfind("cis", 0) == 0) {
        const std::string field = c == "cisZpusobSberu" ? "ZpSberu" : c.substr(3);
        EXPECT_EQ(r->Int(field.c_str()), 3) << c;
      }
    if (derived) { EXPECT_EQ(r->Dbl(k.Derived), Measure(k)); }
    EXPECT_EQ(r->Int("Udrzovatel"), 4);
    EXPECT_EQ(obj->GetStyle(0), k.Style);
    r.reset();
    // The drawing grows: an edit shows and stores the new measure, a view keeps the stored one.
    Ref<IGrfObject> grown = Object(k, 101, 2);
    grown->SetIdt(obj->Idt());
    TTechKindDlg::Clipboard(k.Level).Copied = true;
    EXPECT_FALSE(RunTech(k, matShow, grown, carry, [&](TTestTechDlg* d) {
      EXPECT_TRUE(d->OKBtn->isHidden());
      EXPECT_EQ(d->CancelBtn->text().toStdString(), "Zavřít");
      for (const std::string& c : controls) EXPECT_TRUE(IsReadOnly(d->Control(c))) << c;
      EXPECT_FALSE(d->PasteBtn->isEnabled());
      EXPECT_FALSE(d->sbtClip->isHidden());
      if (derived) { EXPECT_EQ(TechShown(d->Control(k.DerivedControl)), Measure(k)); }
      if (d->cbTaxonBtn) { EXPECT_TRUE(d->cbTaxonBtn->isHidden()); }
      Shot(d, "mask_tech_" + std::to_string(k.Level) + "_view");
      Click(d->CancelBtn);
    }));
    TTechKindDlg::Clipboard(k.Level).Copied = false;
    ASSERT_TRUE(RunTech(k, matEdit, grown, carry, [&](TTestTechDlg* d) {
      EXPECT_NE(d->windowTitle().toStdString().find(" - editace"), std::string::npos);
      if (derived) { EXPECT_EQ(TechShown(d->Control(k.DerivedControl)), Measure(k, 2)); }
      Click(d->OKBtn);
    }));
    r = TechStored(k, 1);
    if (derived) { EXPECT_EQ(r->Dbl(k.Derived), Measure(k, 2)); }
    // A carry writes the measure of the drawing without the dialog; the codes stay.
    EXPECT_TRUE(RunTech(k, matCarry, obj, carry, nullptr));
    r = TechStored(k, 1);
    if (derived) { EXPECT_EQ(r->Dbl(k.Derived), Measure(k)); }
    for (const std::string& c : controls)
      if (c.rfind("cis", 0) == 0) { EXPECT_EQ(r->Int((c == "cisZpusobSberu" ? "ZpSberu" : c.substr(3)).c_str()), 3); }
    r.reset();
    // A missing record made during an edit derives nothing: the framework repairs it.
    Ref<IGrfObject> bare = Object(k, 2);
    std::vector<std::string> messages;
    EXPECT_TRUE(RunTech(k, matEdit, bare, carry, [](TTestTechDlg* d) { Click(d->OKBtn); }, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Q: Datový záznam nenalezen, založit nový?"});
    r = TechStored(k, 2);
    ASSERT_TRUE(r);
    if (derived) { EXPECT_EQ(r->Dbl(k.Derived), 0); }
    if (k.Level == 161) { EXPECT_EQ(r->Dbl("Vymera"), 0); }
  }
}

TEST_F(TechMasks, PathAreaIsStoredAsShownOnOkAndWholeOnCarry) {
  const TTech& k = Tech(111);
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  // 2.4 × 5.144 = 12.3456 m².
  a->SetElementCoords(0, {TMapCoordF{3000, 1000}, TMapCoordF{3002.4, 1000}, TMapCoordF{3002.4, 1005.144},
                          TMapCoordF{3000, 1005.144}});
  a->SetIdt(TGrfIdt::Make(3, 111, 0, 40));
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
  Ref<IGrfObject> obj(a);
  ASSERT_NEAR(obj->AreaSize(), 12.3456, 1e-9);
  ASSERT_TRUE(RunTech(k, matCreate, obj, TCarryRec{}, [](TTestTechDlg* d) {
    EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtVymera"))->Text(), "12,35");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(TechStored(k, 40)->Dbl("Vymera"), 12.35);
  ASSERT_TRUE(RunTech(k, matCarry, obj, TCarryRec{}, nullptr));
  EXPECT_NEAR(TechStored(k, 40)->Dbl("Vymera"), 12.3456, 1e-9);
  EXPECT_NE(TechStored(k, 40)->Dbl("Vymera"), 12.35);
}

TEST_F(TechMasks, CodeTwinsTakeOnlyCodesTheBookHolds) {
  const TTech& k = Tech(111);
  Ref<IGrfObject> obj = Object(k, 41);
  TechStore(k, 41, [](std::uint8_t* R) { KorviSetRecInt32(R, 111, "Povrch", 3); });
  ASSERT_FALSE(RunTech(k, matEdit, obj, TCarryRec{}, [](TTestTechDlg* d) {
    TCodePair* p = d->Pair("Povrch");
    ASSERT_TRUE(p);
    struct {
      const char* Typed;
      std::int64_t WhileTyping;  // the box's code
      const char* AfterLeaving;  // the twin's text
    } cases[] = {
        {"7", 3, "3"},    // no code 7: the box stays, the twin shows the box's code again
        {"2,5", 2, "2"},  // halves go to the even code
        {"3,5", 4, "4"},
        {"2", 2, "2"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Typed);
      Retype(p->Num, c.Typed);
      EXPECT_EQ(p->Box->Code(), c.WhileTyping);
      Leave(p->Num);
      EXPECT_EQ(p->Num->Text(), c.AfterLeaving);
    }
    Pick(p->Box, "čtvrtá");
    EXPECT_EQ(p->Num->Text(), "4");
    Click(d->CancelBtn);
  }));
}

// --- derived values ---------------------------------------------------------------------------

// A map coordinate on the millimetre grid.
double TechMm(double V) { return std::round(V * 1000) / 1000; }

bool TechHaveGeosop() { return std::system("command -v geosop > /dev/null 2>&1") == 0; }

// The measures GEOS gives the geometries (one WKT a line): "area" or "length".
std::vector<double> TechGeos(const std::vector<std::string>& Wkt, const char* Op) {
  char name[] = "/tmp/korvi-tech-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd >= 0) ::close(fd);
  {
    std::ofstream f(name, std::ios::trunc);
    for (const std::string& w : Wkt) f << w << "\n";
  }
  std::vector<double> r;
  const std::string cmd = std::string("geosop -a ") + name + " -p 10 -f txt " + Op;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) r.push_back(std::strtod(buf, nullptr));
    ::pclose(p);
  }
  std::remove(name);
  return r;
}

TEST_F(TechMasks, DerivedLengthsAndAreasAgreeWithGeos) {
  if (!TechHaveGeosop()) GTEST_SKIP() << "geosop is not installed (apt-get install geos-bin): the GEOS comparison is skipped";
  // Random outlines of several elements (areas: simple star-shaped rings; lines: zigzags) carried
  // through the masks of the kinds that derive them.
  std::mt19937 rnd(20261217);
  std::uniform_real_distribution<double> u(0, 1);
  struct TDone {
    std::uint16_t Level;
    std::int32_t Number;
    std::string Wkt;
    const char* Op;
  };
  std::vector<TDone> done;
  std::int32_t number = 500;
  for (const TTech& k : Techs()) {
    if (!*k.Derived) continue;
    for (int n = 0; n < 4; ++n, ++number) {
      const double cx = 5000 + 200 * (number % 50), cy = 3000 + 200 * (number / 50);
      Ref<IGrfObject> obj;
      std::string wkt;
      const int elements = 1 + n % 3;
      if (k.GrfKind == 2) {
        auto l = MakeRef<TObjLine>();
        l->SetElementCount(elements);
        wkt = "MULTILINESTRING(";
        for (int e = 0; e < elements; ++e) {
          TDynCoordFArray c;
          std::string part = "(";
          const int points = 2 + static_cast<int>(u(rnd) * 6);
          for (int i = 0; i < points; ++i) {
            const TMapCoordF p{TechMm(cx + e * 50 + i * 7.0 + u(rnd) * 5), TechMm(cy + (u(rnd) - 0.5) * 30)};
            c.push_back(p);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s%.3f %.3f", i ? "," : "", p.X, p.Y);
            part += buf;
          }
          l->SetElementCoords(e, c);
          wkt += (e ? "," : "") + part + ")";
        }
        obj = l;
        wkt += ")";
      } else {
        auto a = MakeRef<tObjArea>();
        a->SetElementCount(elements);
        wkt = "MULTIPOLYGON(";
        for (int e = 0; e < elements; ++e) {
          TDynCoordFArray c;
          std::string part = "((";
          const int points = 3 + static_cast<int>(u(rnd) * 9);
          for (int i = 0; i <= points; ++i) {
            const double t = 2 * 3.14159265358979 * (i % points) / points;
            const double rad = 3 + u(rnd) * 12;
            const TMapCoordF p =
                i < points ? TMapCoordF{TechMm(cx + e * 40 + rad * std::cos(t)), TechMm(cy + rad * std::sin(t))} : c[0];
            if (i < points) c.push_back(p);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s%.3f %.3f", i ? "," : "", p.X, p.Y);
            part += buf;
          }
          a->SetElementCoords(e, c);
          wkt += (e ? "," : "") + part + "))";
        }
        obj = a;
        wkt += ")";
      }
      obj->SetIdt(TGrfIdt::Make(static_cast<std::uint8_t>(k.GrfKind), k.Level, 0, number));
      ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(obj), true));
      TechStore(k, number, [](std::uint8_t*) {});
      ASSERT_TRUE(RunTech(k, matCarry, obj, TCarryRec{}, nullptr));
      done.push_back({k.Level, number, wkt, k.GrfKind == 2 ? "length" : "area"});
    }
  }
  for (const char* op : {"area", "length"}) {
    std::vector<std::string> wkt;
    std::vector<const TDone*> which;
    for (const TDone& d : done)
      if (std::string_view(d.Op) == op) {
        wkt.push_back(d.Wkt);
        which.push_back(&d);
      }
    const std::vector<double> geos = TechGeos(wkt, op);
    ASSERT_EQ(geos.size(), wkt.size()) << op;
    for (std::size_t i = 0; i < geos.size(); ++i) {
      const TTech& k = Tech(which[i]->Level);
      SCOPED_TRACE(TechTrace(k) + " " + which[i]->Wkt);
      std::unique_ptr<TTechRec> r = TechStored(k, which[i]->Number);
      ASSERT_TRUE(r);
      // geosop writes its measures with six significant digits: agreement is within half of the
      // sixth digit.
      EXPECT_NEAR(r->Dbl(k.Derived), geos[i], 5e-6 * geos[i] + 1e-9);
    }
  }
}

// A tree pit drawn as a whole circle (an arc of the level) has the area of its circle, in the
// mask, the record and the label; an open arc bounds none.
TEST_F(TechMasks, TreePitDrawnAsCircleHasTheCirclesArea) {
  const TTech& k = Tech(125);
  auto arc = MakeRef<tObjArc>();
  arc->SetIdt(TGrfIdt::Make(9, 125, 0, 60));
  arc->SetOrigin(TMapCoordF{1000, 2000});
  arc->SetAxisA(2);
  arc->SetAxisB(2);
  Ref<IGrfObject> obj(arc);
  ASSERT_TRUE(File->ObjectInsert(Ref<IMapObject>(arc), true));
  const double circle = std::numbers::pi * 4;
  for (TMaskActionType action : {matCreate, matEdit}) {
    SCOPED_TRACE(static_cast<int>(action));
    ASSERT_TRUE(RunTech(k, action, obj, TCarryRec{}, [&](TTestTechDlg* d) {
      EXPECT_NE(d->windowTitle().toStdString().find("Oblouk/60"), std::string::npos);
      EXPECT_NEAR(TechShown(d->Control("edtVymera")), 12.57, 1e-9);
      Click(d->OKBtn);
    }));
    EXPECT_NEAR(TechStored(k, 60, 9)->Dbl("Vymera"), 12.57, 1e-9) << "as the edit shows it";
  }
  // A carry (the rim moved) keeps the full precision, and the label reads the area.
  ASSERT_TRUE(RunTech(k, matCarry, obj, TCarryRec{}, nullptr));
  std::unique_ptr<TTechRec> r = TechStored(k, 60, 9);
  EXPECT_NEAR(r->Dbl("Vymera"), circle, 1e-9);
  std::string label = "caller";
  MaskRunForLevel(125)->LabelFromDb(0, r->Buf.data(), label);
  EXPECT_EQ(label, FloatToStr(circle));
  // The object's label follows the record the carry wrote, not the one of its last OK.
  EXPECT_EQ(obj->GetLabelText(0), FloatToStr(circle));
  // Half a circle bounds nothing.
  arc->SetEndAngle(std::numbers::pi);
  ASSERT_TRUE(RunTech(k, matCarry, obj, TCarryRec{}, nullptr));
  EXPECT_EQ(TechStored(k, 60, 9)->Dbl("Vymera"), 0);
  EXPECT_EQ(obj->GetLabelText(0), "0");
}

TEST_F(TechMasks, LeavesTakeTheirAreasFromTheCarry) {
  const TTech& k = Tech(161);
  Ref<IGrfObject> obj = Object(k, 70);
  TCarryRec carry;
  carry.Svz = {100, 20, 5};
  carry.Svz2 = {10, 0, 0};
  TechStore(k, 70, [](std::uint8_t* R) {
    KorviSetRecDouble(R, 161, "Vymera", 999);
    KorviSetRecDouble(R, 161, "SvazSK2", 77);
  });
  ASSERT_TRUE(RunTech(k, matEdit, obj, carry, [](TTestTechDlg* d) {
    const auto text = [d](const char* C) { return dynamic_cast<TcrNumericEdit*>(d->Control(C))->Text(); };
    EXPECT_EQ(text("edtVymera"), "125,00");
    EXPECT_EQ(text("edtVymeraSK"), "10,00");
    EXPECT_EQ(text("edtSvaz2"), "20,00");
    EXPECT_EQ(text("edtSvazSK1"), "10,00");
    for (const char* c : {"edtVymera", "edtVymeraSK", "edtSvaz1", "edtSvazSK3"}) EXPECT_TRUE(IsReadOnly(d->Control(c)));
    // The operating page is hidden, and the health state is its state.
    EXPECT_FALSE(d->pgcData->isTabVisible(d->pgcData->indexOf(d->pgeProvozni)));
    EXPECT_EQ(d->Stav.Box->CodeBookName(), "ZDRAVSTAV");
    EXPECT_EQ(d->lblDatumVzniku->text().toStdString(), "Datum výsadby : ");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TTechRec> r = TechStored(k, 70);
  EXPECT_EQ(r->Dbl("Vymera"), 125);
  const double want[] = {100, 20, 5, 10, 0, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r->Dbl(("Svaz" + std::to_string(i + 1)).c_str()), want[i]);
    EXPECT_EQ(r->Dbl(("SvazSK" + std::to_string(i + 1)).c_str()), want[3 + i]);
  }
  // Viewed: what is stored, whatever the carry holds.
  carry.Svz = {1, 1, 1};
  EXPECT_FALSE(RunTech(k, matShow, obj, carry, [](TTestTechDlg* d) {
    EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtVymera"))->Text(), "125,00");
    Click(d->CancelBtn);
  }));
}

// --- rights, copy and paste -------------------------------------------------------------------

TEST_F(TechMasks, FieldRightsDecideWhatMayBeEdited) {
  for (const TTech& k : Techs()) {
    Ref<IGrfObject> obj = Object(k, 3);
    TechStore(k, 3, [](std::uint8_t*) {});
    const std::vector<std::string> controls = TechWords(k.Controls);
    for (const std::string& denied : controls) {
      SCOPED_TRACE(TechTrace(k) + " " + denied);
      Env->Rights.clear();
      Env->Rights["AppDb\\" + std::to_string(k.Level) + "\\" + RightOf(denied)] = false;
      ASSERT_FALSE(RunTech(k, matEdit, obj, TCarryRec{}, [&](TTestTechDlg* d) {
        for (const std::string& c : controls) EXPECT_EQ(IsReadOnly(d->Control(c)), c == denied) << c;
        if (denied.rfind("cis", 0) == 0) { EXPECT_TRUE(IsReadOnly(d->Control("num" + denied.substr(3)))); }
        if (*k.DerivedControl) { EXPECT_TRUE(IsReadOnly(d->Control(k.DerivedControl))); }
        Click(d->CancelBtn);
      }));
    }
  }
  // The clipboard's right withholds Paste; the felled tree's taxon right hides its picker.
  Env->Rights = {{"AppDb\\111\\Clipboard", false}, {"AppDb\\126\\Taxon", false}};
  TTechKindDlg::Clipboard(111).Copied = true;
  Ref<IGrfObject> path = Object(Tech(111), 3);
  ASSERT_FALSE(RunTech(Tech(111), matEdit, path, TCarryRec{}, [](TTestTechDlg* d) {
    EXPECT_FALSE(d->PasteBtn->isEnabled());
    Click(d->CancelBtn);
  }));
  Ref<IGrfObject> felled = Object(Tech(126), 3);
  ASSERT_FALSE(RunTech(Tech(126), matEdit, felled, TCarryRec{}, [](TTestTechDlg* d) {
    EXPECT_TRUE(d->cbTaxonBtn->isHidden());
    EXPECT_TRUE(d->DeleteTaxonBtn->isHidden());
    Click(d->CancelBtn);
  }));
}

TEST_F(TechMasks, CopyAndPasteCarryTheKindsValuesWithinTheKind) {
  for (const TTech& k : Techs()) {
    SCOPED_TRACE(TechTrace(k));
    const std::vector<std::string> controls = TechWords(k.Controls);
    const std::vector<std::string> copied = TechWords(k.Copied);
    Ref<IGrfObject> a = Object(k, 10), b = Object(k, 11);
    Taxa->Chosen = 12;
    ASSERT_FALSE(RunTech(k, matCreate, a, TCarryRec{}, [&](TTestTechDlg* d) {
      EXPECT_FALSE(d->PasteBtn->isEnabled());
      for (const std::string& c : controls) TechEnter(d, c, 3);
      Retype(d->Stav.Num, "4");
      Leave(d->Stav.Num);
      d->dtDatumKontroly->SetDate(4000);
      if (d->cbTaxonBtn) Click(d->cbTaxonBtn);
      Click(d->CopyBtn);
      EXPECT_TRUE(d->PasteBtn->isEnabled());
      Click(d->CancelBtn);
    }));
    // The next kind has copied nothing yet: its masks keep their own clipboard.
    if (&k != &Techs().back()) {
      const TTech& other = *(&k + 1);
      Ref<IGrfObject> o = Object(other, 12);
      ASSERT_FALSE(RunTech(other, matCreate, o, TCarryRec{}, [](TTestTechDlg* d) {
        EXPECT_FALSE(d->PasteBtn->isEnabled());
        Click(d->CancelBtn);
      }));
    }
    ASSERT_FALSE(RunTech(k, matEdit, b, TCarryRec{}, [&](TTestTechDlg* d) {
      ASSERT_TRUE(d->PasteBtn->isEnabled());
      const double before = *k.DerivedControl ? TechShown(d->Control(k.DerivedControl)) : 0;
      Click(d->PasteBtn);
      for (const std::string& c : controls) {
        const bool taken = std::find(copied.begin(), copied.end(), c) != copied.end();
        EXPECT_EQ(TechShown(d->Control(c)), taken ? TechExpected(d->Control(c), 3) : 0) << c;
      }
      EXPECT_EQ(d->Stav.Box->Code(), 4);
      EXPECT_EQ(d->dtDatumKontroly->Date(), 4000);
      if (*k.DerivedControl) { EXPECT_EQ(TechShown(d->Control(k.DerivedControl)), before); }
      if (d->edtTaxon) {
        EXPECT_EQ(d->edtTaxon->Text(), "12");
        EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
      }
      Click(d->CancelBtn);
    }));
  }
}

// --- the felled tree --------------------------------------------------------------------------

TEST_F(TechMasks, FelledTreeLinksItsTaxonAndKeepsHealthState) {
  const TTech& k = Tech(126);
  Ref<IGrfObject> obj = Object(k, 80);
  Taxa->Chosen = 12;
  ASSERT_TRUE(RunTech(k, matCreate, obj, TCarryRec{}, [](TTestTechDlg* d) {
    // Taxon 0 has a name in the catalogue: both buttons are enabled.
    EXPECT_EQ(d->cbTaxon->Text(), "nezadáno");
    EXPECT_TRUE(d->InfoTaxonBtn->isEnabled());
    EXPECT_EQ(d->Stav.Box->CodeBookName(), "ZDRAVSTAV");
    EXPECT_EQ(d->lblDatumVzniku->text().toStdString(), "Datum výsadby : ");
    Click(d->cbTaxonBtn);
    EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
    // The inventory number is as wide as its column.
    Retype(d->Control("edtInvCislo"), "KS-0123456789");
    Retype(d->Control("edtZadatel"), "Obec Lipová");
    Retype(d->Control("edtObvodKmene"), "123,25");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TTechRec> r = TechStored(k, 80);
  EXPECT_EQ(r->Int("Taxon"), 12);
  EXPECT_EQ(r->Text("InvCislo"), "KS-0123456");
  EXPECT_EQ(r->Text("Zadatel"), "Obec Lipová");
  EXPECT_EQ(r->Dbl("ObvodKmene"), 123.2);  // one decimal, the half to the even neighbour
  EXPECT_EQ(obj->GetLabelText(1), "KS-0123456");
  r.reset();
  // A number the catalogue does not know keeps its number with no name and the buttons off.
  TechStore(k, 81, [](std::uint8_t* R) { KorviSetRecInt32(R, 126, "Taxon", 77); });
  Ref<IGrfObject> other = Object(k, 81);
  ASSERT_TRUE(RunTech(k, matEdit, other, TCarryRec{}, [](TTestTechDlg* d) {
    EXPECT_EQ(d->edtTaxon->Text(), "77");
    EXPECT_EQ(d->cbTaxon->Text(), "");
    EXPECT_FALSE(d->InfoTaxonBtn->isEnabled());
    EXPECT_FALSE(d->DeleteTaxonBtn->isEnabled());
    Click(d->OKBtn);
  }));
  EXPECT_EQ(TechStored(k, 81)->Int("Taxon"), 77);
  ASSERT_TRUE(RunTech(k, matEdit, obj, TCarryRec{}, [](TTestTechDlg* d) {
    Click(d->DeleteTaxonBtn);
    EXPECT_EQ(d->edtTaxon->Text(), "0");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(TechStored(k, 80)->Int("Taxon"), 0);
}

}  // namespace korvi::techtest
