// The masks of the planted kinds besides the solitary tree, driven offscreen with widget events
// over a table of the kinds: each in view, edit, create, carry and repair; code pairs, field
// rights, copy and paste between masks of one kind, taxa shares, the areas by slope class carried
// in, the avenue's length and the tree row's area from the graphic object, the hedge's cut area,
// the shrub's taxon and radius; the runners' rights, style keys and labels.
#include <gtest/gtest.h>

#include <QToolTip>

#include <QListWidget>

#include <sstream>

#include "greenery/Korvi_BioKindDlg.h"
#include "greenery/Korvi_BioKindRun.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "greenery/Korvi_KindDlgParts.h"
#include "greenery/tests/MaskTestKit.h"
#include "objects/T_ObjLine.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi::kindtest {

using namespace masktest;

std::vector<std::string> Words(const char* Text) {
  std::istringstream in(Text);
  std::vector<std::string> r;
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

// What each kind must have, written out here: its own editable controls (the right of each is
// its name without the prefix "cis" or "edt"), the own rights in the order they are registered
// with the type's caption, the controls Copy takes, the graphic kind (1 point, 2 line, 3 area),
// the style key of a record whose type is 3, whose maintainer 4 was carried in and whose other
// codes are 0, and the number of rows of areas by slope class.
struct TKind {
  std::uint16_t Level;
  const char* Controls;
  const char* Rights;
  const char* TypCaption;
  const char* Copied;
  int GrfKind;
  const char* Style;
  int AreaRows;
};

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> r{
      {40,
       "cisTyp cisFyzio cisZapojeni edtPocetStromu edtVyska edtKoruna edtSadHodnota edtZapojSkupiny edtInvCislo",
       "Typ Fyzio Zapojeni PocetStromu Vyska Koruna SadHodnota ZapojSkupiny InvCislo Taxony", "Typ SkpStromu",
       "cisTyp cisFyzio cisZapojeni edtPocetStromu edtVyska edtKoruna edtSadHodnota edtZapojSkupiny", 3,
       "40\\4\\0\\0", 3},
      {50, "cisTyp cisFyzio edtPrumerKoruny edtVyska edtKoruna edtSadHodnota cisPudoPokryv edtInvCislo",
       "Typ Fyzio PrumerKoruny Taxon Vyska Koruna SadHodnota PudoPokryv InvCislo", "Typ keře",
       "cisTyp cisFyzio edtPrumerKoruny edtVyska edtKoruna edtSadHodnota cisPudoPokryv", 1, "50\\4\\3\\0", 0},
      {60, "cisTyp cisFyzio cisZahon cisSpec edtVyska edtKoruna edtSadHodnota edtZapojSkupiny edtInvCislo",
       "Typ Fyzio Zahon Spec Vyska Koruna SadHodnota ZapojSkupiny InvCislo Taxony", "Typ skupiny keřů",
       "cisTyp cisFyzio cisZahon cisSpec edtVyska edtKoruna edtSadHodnota edtZapojSkupiny", 3, "60\\4\\0\\0", 2},
      {61, "cisTyp edtVyska edtDelka edtSirka edtPlochaOrezu edtSadHodnota",
       "Typ Vyska Delka Sirka PlochaOrezu SadHodnota Taxony", "Typ živého plotu",
       "cisTyp edtVyska edtDelka edtSirka edtSadHodnota", 3, "61\\4\\3", 1},
      {62, "cisTyp edtVyska", "Typ Vyska", "Typ mlaziny", "cisTyp edtVyska", 3, "62\\4\\3", 1},
      {70, "cisTyp cisZahony", "Typ Zahony Taxony", "Typ intenzivních ploch", "cisTyp cisZahony", 3, "70\\4\\3", 1},
      {73, "cisTyp", "Typ", "Typ produkční plochy", "cisTyp", 3, "73\\4\\3", 1},
      {80, "cisLista cisTyp", "Typ Lista", "Typ trávníku", "cisTyp cisLista", 3, "80\\0\\4\\3", 2},
      {90, "cisTyp", "Typ", "Typ ostatních ploch", "cisTyp", 3, "90\\4\\3", 1},
      {140, "cisTyp cisFyzio cisTvarovani cisOkoli edtPocetStromu edtDelkaMer edtVymera edtVyska",
       "Typ Fyzio Tvarovani Okoli PocetStromu DelkaMer Vyska Vymera Taxony", "Typ aleje",
       "cisTyp cisFyzio cisTvarovani cisOkoli edtPocetStromu edtVyska", 2, "140\\4\\3", 0},
      {141, "cisTyp", "Typ", "Typ podrostu", "cisTyp", 3, "141\\4\\3", 1},
      {142,
       "cisTyp cisFyzio cisTvarovani cisOkoli edtPocetStromu edtPocetRad edtSadHodnota edtVymeraMer edtVyska",
       "Typ Fyzio Tvarovani Okoli PocetStromu PocetRad SadHodnota Vyska VymeraMer Taxony", "Typ stromořadí",
       "cisTyp cisFyzio cisTvarovani cisOkoli edtPocetStromu edtPocetRad edtSadHodnota edtVyska", 3, "142\\4\\3", 0},
  };
  return r;
}

std::string Trace(const TKind& K) { return "level " + std::to_string(K.Level); }

class TTestKindDlg : public TBioKindDlg {
public:
  using TBioKindDlg::TBioKindDlg;
  std::vector<std::string> Messages;
  bool Answer = true;

protected:
  void Warning(const std::string& Text) override { Messages.push_back("W: " + Text); }
  void Error(const std::string& Text) override { Messages.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Messages.push_back("Q: " + Text);
    return Answer;
  }
};

// The value a control shows: a code, a number, or a text's length.
double Shown(QWidget* W) {
  if (auto* b = dynamic_cast<TcrCodeBook*>(W)) return static_cast<double>(b->Code());
  if (auto* n = dynamic_cast<TcrNumericEdit*>(W)) return n->AsDouble();
  if (auto* e = dynamic_cast<TcrEdit*>(W)) return static_cast<double>(e->Text().size());
  ADD_FAILURE() << "no value";
  return -1;
}

// Enters a value as a user does: a code through its numeric twin, a number or a text typed.
void Enter(TBioKindDlg* D, const std::string& Control, const char* Value) {
  if (Control.rfind("cis", 0) == 0) {
    QWidget* twin = D->Control("num" + Control.substr(3));
    ASSERT_TRUE(twin) << Control;
    Retype(twin, Value);
    Leave(twin);
  } else {
    QWidget* edit = D->Control(Control);
    ASSERT_TRUE(edit) << Control;
    Retype(edit, Value);
  }
}

class KindMasks : public Masks {
protected:
  void SetUp() override {
    Masks::SetUp();
    Ref<test::TTestCodeBookMgr> m = Books();
    for (const char* book : {"TYPSKPSTROMU", "TYPKERE", "TYPSKPKERU", "TYPZIVEPLOTY", "TYPMLAZINA", "TYPINTPLOCHY",
                             "TYPPRODUKCNIPLOCHA", "TYPTRAVNIKU", "TYPOSTATNIPLOCHY", "TYPALEJE", "TYPPODROSTU",
                             "TYPSTROMORADI", "ZAPOJSKPSTROMU", "PUDOPOKRYVKERE", "ZVYSENEZAHONY", "SPECSKPKERU",
                             "LISTATRAVNIKU", "OKOLI", "TVAROVANISTROMORADI", "FYZIO", "TVAROVANI", "STAV", "ZDRAVSTAV"})
      m->Item(book, 3, "třetí").Item(book, 4, "čtvrtá");
    m->Item("TYPSKPSTROMUPOP", 3, "SkS").Item("TYPSKPKERUPOP", 3, "SkK").Item("TYPZIVEPLOTYPOP", 3, "ŽP");
    m->Item("TYPINTPLOCHYPOP", 3, "IP").Item("TYPTRAVNIKUPOP", 3, "T").Item("LISTATRAVNIKUPOP", 4, "L");
    SetCurrentCodeBookMgr(m);
    for (const TKind& k : Kinds()) TBioKindDlg::Clipboard(k.Level) = TBioKindClip{};
  }

  // A graphic object of the kind's shape: a point, a line 50 m long or a square of 256 m².
  Ref<IGrfObject> Object(const TKind& K, std::int32_t Number) {
    Ref<IGrfObject>& o = FObjects[{K.Level, Number}];
    if (o) return o;
    o = KindObject(K.GrfKind, K.Level, Number);
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(o), true));
    return o;
  }

  using TKindRec = TKindRecord;
  Ref<IKorviGrfDbFile> KindTable(std::uint16_t Level) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(Level, true, true);
    return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  }
  std::map<std::pair<std::uint16_t, std::int32_t>, Ref<IGrfObject>> FObjects;
  std::unique_ptr<TKindRec> KindStored(const TKind& K, std::int32_t Number) {
    auto r = std::make_unique<TKindRec>();
    r->Db = KindTable(K.Level);
    r->Level = K.Level;
    r->Buf.assign(static_cast<std::size_t>(KorviDatabase(K.Level)->Rec.RecordSize), 0);
    if (!r->Db->Read(TGrfIdt::Make(static_cast<std::uint8_t>(K.GrfKind), K.Level, 0, Number), r->Buf.data(), true)) {
      r->Db = nullptr;
      return nullptr;
    }
    return r;
  }
  void KindStore(const TKind& K, std::int32_t Number, const std::function<void(std::uint8_t*)>& Fill) {
    Ref<IKorviGrfDbFile> db = KindTable(K.Level);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(K.Level)->Rec.RecordSize), 0);
    SetDbRecIdt(buf.data(), TGrfIdt::Make(static_cast<std::uint8_t>(K.GrfKind), K.Level, 0, Number));
    Fill(buf.data());
    ASSERT_TRUE(db->Write(buf.data()));
    db->RecordNull(buf.data());
  }
  bool RunKind(const TKind& K, TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry,
               std::function<void(TTestKindDlg*)> Work, std::vector<std::string>* Messages = nullptr,
               std::function<bool()> Ready = nullptr) {
    TTestKindDlg dlg(App.get(), K.Level);
    if (Work) WhenShown<TTestKindDlg>(Work, Ready);
    const bool r = dlg.Execute(Action, Obj, Carry);
    if (Messages) *Messages = dlg.Messages;
    return r;
  }
  static const TKind& Kind(std::uint16_t Level) {
    for (const TKind& k : Kinds())
      if (k.Level == Level) return k;
    throw std::out_of_range("kind");
  }
};

// --- runners ----------------------------------------------------------------------------------

TEST_F(KindMasks, EveryKindHasItsDialogRunnerAndRights) {
  auto rec = MakeRef<TRightsRecorder>();
  App->RegisterRights(Ref<IRightsReg>(rec));
  const std::map<std::uint16_t, std::function<bool(IKorviMaskDlg*, TMaskRun*)>> classes{
      {40, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TSkpStromDlg*>(d) && dynamic_cast<TSkpStromRun*>(r); }},
      {50, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TKerDlg*>(d) && dynamic_cast<TKerRun*>(r); }},
      {60, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TSkpKerDlg*>(d) && dynamic_cast<TSkpKerRun*>(r); }},
      {61, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TZivePlotyDlg*>(d) && dynamic_cast<TZivePlotyRun*>(r); }},
      {62, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TMlazinaDlg*>(d) && dynamic_cast<TMlazinaRun*>(r); }},
      {70, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TIntPlochyDlg*>(d) && dynamic_cast<TIntPlochyRun*>(r); }},
      {73, [](IKorviMaskDlg* d, TMaskRun* r) {
         return dynamic_cast<TProdukcniPlochaDlg*>(d) && dynamic_cast<TProdukcniPlochaRun*>(r);
       }},
      {80, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TTravnikDlg*>(d) && dynamic_cast<TTravnikRun*>(r); }},
      {90, [](IKorviMaskDlg* d, TMaskRun* r) {
         return dynamic_cast<TOstatniPlochyDlg*>(d) && dynamic_cast<TOstatniPlochyRun*>(r);
       }},
      {140, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TAlejDlg*>(d) && dynamic_cast<TAlejRun*>(r); }},
      {141, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TPodrostDlg*>(d) && dynamic_cast<TPodrostRun*>(r); }},
      {142, [](IKorviMaskDlg* d, TMaskRun* r) { return dynamic_cast<TStromoradiDlg*>(d) && dynamic_cast<TStromoradiRun*>(r); }},
  };
  for (const TKind& k : Kinds()) {
    SCOPED_TRACE(Trace(k));
    std::unique_ptr<IKorviMaskDlg> dlg = KorviMaskDlgForLevel(App.get(), k.Level);
    std::unique_ptr<TMaskRun> run = MaskRunForLevel(k.Level);
    ASSERT_TRUE(dlg && run);
    EXPECT_TRUE(classes.at(k.Level)(dlg.get(), run.get()));
    const std::string prefix = "AppDb\\" + std::to_string(k.Level) + "\\";
    std::vector<std::string> own;
    std::string typCaption;
    int inherited = 0;
    for (const auto& [key, caption] : rec->Rights) {
      if (key.rfind(prefix, 0) != 0) continue;
      if (++inherited <= 16) continue;  // the framework's and the planted kinds' items first
      own.push_back(key.substr(prefix.size()));
      if (own.back() == "Typ") typCaption = caption.substr(caption.rfind('\\') + 1);
    }
    EXPECT_EQ(own, Words(k.Rights));
    EXPECT_EQ(typCaption, k.TypCaption);
  }
  // The captions name the level's short name.
  std::map<std::string, std::string> all(rec->Rights.begin(), rec->Rights.end());
  EXPECT_EQ(all["AppDb\\140\\Okoli"], "Položky aplikační databáze\\140 Aleje\\Okoli");
  EXPECT_EQ(all["AppDb\\142\\Okoli"].substr(all["AppDb\\142\\Okoli"].rfind('\\') + 1), "Okolí");
  EXPECT_EQ(all["AppDb\\70\\Zahony"].substr(all["AppDb\\70\\Zahony"].rfind('\\') + 1), "Zvýšené záhony");
}

TEST_F(KindMasks, StyleKeysAndLabelsComeFromTheRecord) {
  const std::string sep = DefaultFormatSettings().DecimalSeparator;
  struct TCase {
    std::uint16_t Level;
    std::vector<std::pair<const char*, double>> Values;  // doubles, 32-bit codes and 16-bit counts
    const char* Inv;
    std::int32_t Theme;
    const char* Style;  // nullptr: the caller's text stays
    std::string Label;  // "caller": it stays
  } cases[] = {
      {40, {{"Udrzovatel", 4}, {"Fyzio", 2}, {"Zapojeni", 1}, {"Typ", 3}, {"Vymera", 100}, {"VymeraK", 20}, {"VymeraT", 5}},
       "", 0, "40\\4\\2\\1", "SkS-125/20"},
      {40, {{"Typ", 3}, {"Vymera", 100}}, "G-1", 1, nullptr, "G-1"},
      // An unknown code gives no label text: the measure alone, with no "-" that reads as a minus.
      {40, {{"Typ", 9}, {"Vymera", 1}}, "", 0, "40\\0\\0\\0", "1/0"},
      {50, {{"Udrzovatel", 4}, {"Typ", 3}, {"Fyzio", 2}}, "K-7", 0, "50\\4\\3\\2", "K-7"},
      {50, {}, "K-7", 1, nullptr, "K-7"},
      {60, {{"Spec", 5}, {"Fyzio", 1}, {"Typ", 3}, {"Vymera", 10}, {"VymeraS", 2.5}}, "", 0, "60\\0\\5\\1",
       "SkK-12" + sep + "5"},
      {60, {{"Vymera", 10}, {"VymeraS", 2.5}}, "S-2", 1, nullptr, "S-2/12" + sep + "5"},
      {61, {{"Udrzovatel", 2}, {"Typ", 3}, {"Vymera", 7}}, "", 1, nullptr, "ŽP-7"},
      {70, {{"Typ", 3}, {"Zahon", 4}, {"Vymera", 0.1}}, "", 0, "70\\0\\3", "IP-0" + sep + "1"},
      {80, {{"Spravce", 9}, {"Udrzovatel", 4}, {"Typ", 3}, {"Lista", 4}, {"Vymera", 123}}, "", 0, "80\\9\\4\\3",
       "TL-123"},
      {80, {{"Lista", 4}, {"Vymera", 5}}, "", 1, nullptr, "L-5"},
      {62, {{"Typ", 3}, {"Vymera", 1e-7}}, "", 0, "62\\0\\3", FloatToStr(1e-7)},
      {73, {{"Vymera", 2}}, "", 1, nullptr, "2"},
      {90, {{"Vymera", 2}}, "", 2, nullptr, "caller"},
      {141, {{"Typ", 3}, {"Vymera", 3}}, "", 0, "141\\0\\3", "3"},
      {140, {{"Typ", 3}, {"DelkaMer", 125.5}, {"Pocet", 12}, {"Delka", 99}}, "", 1, nullptr, "125" + sep + "5/12"},
      {140, {{"DelkaMer", 125.5}, {"Pocet", 12}}, "", 2, nullptr, "caller"},
      {142, {{"Typ", 3}, {"VymeraMer", 40}, {"PocetStromu", 65535}, {"PocetRad", 2}}, "", 0, "142\\0\\3", "40/65535"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Level) + " theme " + std::to_string(c.Theme));
    const TKorviDatabaseDef* def = KorviDatabase(c.Level);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(def->Rec.RecordSize), 0);
    for (const auto& [field, value] : c.Values) {
      const TjivField* f = nullptr;
      for (const TjivField& x : def->Rec.FieldDef)
        if (x.Name == field) f = &x;
      ASSERT_TRUE(f) << field;
      if (f->DataType == jivDouble) KorviSetRecDouble(rec.data(), c.Level, field, value);
      else if (f->DataType == jivWord16) KorviSetRecWord(rec.data(), c.Level, field, static_cast<std::uint16_t>(value));
      else KorviSetRecInt32(rec.data(), c.Level, field, static_cast<std::int32_t>(value));
    }
    const int inv = KorviRecordOffset(def->Rec, "InvCislo");
    if (inv >= 0) JivSlotSetText(rec.data() + inv, c.Inv);
    std::unique_ptr<TMaskRun> run = MaskRunForLevel(c.Level);
    std::string style = "caller", label = "caller";
    run->StyleFromDb(c.Theme, rec.data(), style);
    run->LabelFromDb(c.Theme, rec.data(), label);
    EXPECT_EQ(style, c.Style ? c.Style : "caller");
    EXPECT_EQ(label, c.Label);
    if (inv >= 0) JivSlotClear(rec.data() + inv);
  }
}

// --- the masks in their modes -----------------------------------------------------------------

TEST_F(KindMasks, EveryKindInCreateEditViewCarryAndRepair) {
  for (const TKind& k : Kinds()) {
    SCOPED_TRACE(Trace(k));
    Ref<IGrfObject> obj = Object(k, 1);
    TCarryRec carry;
    carry.Svz = {100, 20, 3};
    carry.Svz2 = {5, 0, 0};
    carry.Svz3 = {1, 2, 3};
    carry.Udrzovatel = 4;
    // Create: the carried areas are shown before the user types; a code typed into its twin and a
    // height are written with them.
    ASSERT_TRUE(RunKind(k, matCreate, obj, carry, [&](TTestKindDlg* d) {
      EXPECT_NE(d->windowTitle().toStdString().find(" - zakládání"), std::string::npos);
      if (k.AreaRows > 0) {
        EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtVymera"))->Text(), "123,00");
        EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtSvaz3"))->Text(), "3,00");
        EXPECT_TRUE(IsReadOnly(d->Control("edtSvaz1")));
      }
      Retype(d->Control("numTyp"), "3");
      EXPECT_EQ(d->Pair("Typ")->Box->Code(), 3);
      if (QWidget* h = d->Control("edtVyska")) Retype(h, "2,5");
      Shot(d, "mask_kind_" + std::to_string(k.Level) + "_create");
      Click(d->OKBtn);
    }));
    std::unique_ptr<TKindRec> r = KindStored(k, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Int("Typ"), 3);
    if (KorviRecordOffset(KorviDatabase(k.Level)->Rec, "Vyska") >= 0) {
      EXPECT_EQ(r->Dbl("Vyska"), 2.5);
    }
    if (k.AreaRows >= 1) {
      EXPECT_EQ(r->Dbl("Vymera"), 123);
      EXPECT_EQ(r->Dbl("Svaz1"), 100);
      EXPECT_EQ(r->Dbl("Svaz3"), 3);
    }
    EXPECT_EQ(obj->GetStyle(0), k.Style);
    // Edit: the areas follow the new carry whatever the record held; a viewed record shows them
    // stored.
    carry.Svz = {1, 1, 1};
    ASSERT_TRUE(RunKind(k, matEdit, obj, carry, [&](TTestKindDlg* d) {
      EXPECT_EQ(d->Pair("Typ")->Num->Text(), "3");
      if (k.AreaRows > 0) { EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtVymera"))->Text(), "3,00"); }
      Click(d->OKBtn);
    }));
    if (k.AreaRows >= 1) { EXPECT_EQ(KindStored(k, 1)->Dbl("Vymera"), 3); }
    TBioKindDlg::Clipboard(k.Level).Copied = true;
    EXPECT_FALSE(RunKind(k, matShow, obj, carry, [&](TTestKindDlg* d) {
      EXPECT_TRUE(d->OKBtn->isHidden());
      for (const std::string& c : Words(k.Controls)) EXPECT_TRUE(IsReadOnly(d->Control(c))) << c;
      EXPECT_TRUE(IsReadOnly(d->Control("numTyp")));
      EXPECT_FALSE(d->PasteBtn->isEnabled());
      if (d->TaxonyFrame) { EXPECT_FALSE(d->TaxonyFrame->Edit()); }
      if (d->VypocetOrezuBtn) { EXPECT_TRUE(d->VypocetOrezuBtn->isHidden()); }
      if (d->cbTaxonBtn) { EXPECT_TRUE(d->cbTaxonBtn->isHidden()); }
      Shot(d, "mask_kind_" + std::to_string(k.Level) + "_view");
      Click(d->CancelBtn);
    }));
    TBioKindDlg::Clipboard(k.Level).Copied = false;
    // Carry: written without the dialog.
    carry.Svz = {2, 2, 2};
    EXPECT_TRUE(RunKind(k, matCarry, obj, carry, nullptr));
    r = KindStored(k, 1);
    if (k.AreaRows >= 1) { EXPECT_EQ(r->Dbl("Vymera"), 6); }
    EXPECT_EQ(r->Int("Typ"), 3);
    // A missing record made during an edit takes no carried values of the kind.
    Ref<IGrfObject> bare = Object(k, 2);
    std::vector<std::string> messages;
    EXPECT_TRUE(RunKind(k, matEdit, bare, carry, [](TTestKindDlg* d) { Click(d->OKBtn); }, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Q: Datový záznam nenalezen, založit nový?"});
    r = KindStored(k, 2);
    ASSERT_TRUE(r);
    if (k.AreaRows >= 1) { EXPECT_EQ(r->Dbl("Vymera"), 0); }
    if (k.Level == 140) { EXPECT_EQ(r->Dbl("Delka"), 0); }
    if (k.Level == 142) { EXPECT_EQ(r->Dbl("VymeraGr"), 0); }
  }
}

// The number field of the row with the caption.
TcrNumericEdit* MeasureOf(QWidget* Mask, const char* Caption) {
  for (TcrNumericEdit* e : Mask->findChildren<TcrNumericEdit*>())
    for (QWidget* w = e; w && w != Mask; w = w->parentWidget())
      if (w->property(TMaskDlg::FieldCaptionProperty).toString() == QString::fromUtf8(Caption)) return e;
  return nullptr;
}

// A measure is never negative and never more than its column holds: such a value is refused at
// its field with a message (the mask stays open and the field has the focus); a letter the field
// refuses is shown to be refused.
TEST_F(KindMasks, MeasuresAreRefusedAtTheFieldBeyondTheirRange) {
  const TKind& k = Kind(40);
  Ref<IGrfObject> obj = Object(k, 1);
  std::vector<std::string> messages;
  ASSERT_TRUE(RunKind(k, matCreate, obj, TCarryRec{}, [&](TTestKindDlg* d) {
    TcrNumericEdit* height = MeasureOf(d, "Výška");
    TcrNumericEdit* count = MeasureOf(d, "Počet stromů");
    ASSERT_TRUE(height && count);
    const struct {
      TcrNumericEdit* Field;
      const char* Typed;
      std::string Said;
    } refused[] = {{height, "-3", "W: Hodnota pole „Výška“ nesmí být záporná."},
                   {count, "70000", "W: Hodnota pole „Počet stromů“ smí být nejvýše 65 535."}};
    for (const auto& c : refused) {
      Retype(c.Field, c.Typed);
      Leave(c.Field);
      Click(d->OKBtn);
      EXPECT_TRUE(d->isVisible()) << c.Typed;
      ASSERT_FALSE(d->Messages.empty());
      EXPECT_EQ(d->Messages.back(), c.Said);
      EXPECT_EQ(d->focusWidget(), c.Field) << c.Typed;
      EXPECT_EQ(c.Field->AsDouble(), std::stod(c.Typed)) << "the value stays as typed";
      Retype(c.Field, "0");
    }
    // A letter: the field keeps its value and says what it takes.
    Retype(height, "12");
    Key(height, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(height->text().toStdString(), "12");
    EXPECT_EQ(QToolTip::text().toStdString(), MeasureOnlyNumberText);
    Retype(count, "65535");
    Click(d->OKBtn);
  }, &messages));
  EXPECT_EQ(messages.size(), 2u);
  std::unique_ptr<TKindRec> r = KindStored(k, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(KorviRecWord(r->Buf.data(), 40, "Pocet"), 65535);
  EXPECT_EQ(KorviRecDouble(r->Buf.data(), 40, "Vyska"), 12);
}

TEST_F(KindMasks, AreasOfEveryRowComeFromTheirCarriedClasses) {
  struct TCase {
    std::uint16_t Level;
    std::vector<std::pair<const char*, double>> Stored;  // fields after an edit with the carry
  } cases[] = {
      {40, {{"Vymera", 123}, {"Svaz2", 20}, {"VymeraK", 5}, {"SvazK1", 5}, {"SvazK2", 0}, {"VymeraT", 6}, {"SvazT3", 3}}},
      {60, {{"Vymera", 123}, {"VymeraS", 5}, {"SvazS1", 5}}},
      {80, {{"Vymera", 123}, {"Svaz1", 100}, {"SvazSK1", 5}, {"SvazSK2", 0}, {"SvazSK3", 0}}},
      {61, {{"Vymera", 123}}},
      {62, {{"Vymera", 123}}},
      {70, {{"Vymera", 123}}},
      {73, {{"Vymera", 123}}},
      {90, {{"Vymera", 123}}},
      {141, {{"Vymera", 123}}},
  };
  TCarryRec carry;
  carry.Svz = {100, 20, 3};
  carry.Svz2 = {5, 0, 0};
  carry.Svz3 = {1, 2, 3};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Level);
    const TKind& k = Kind(c.Level);
    Ref<IGrfObject> obj = Object(k, 5);
    // Whatever totals the record held, the edit stores the sums of the carried classes.
    KindStore(k, 5, [&](std::uint8_t* R) {
      for (const char* f : {"Vymera", "VymeraK", "VymeraT", "VymeraS"}) KorviSetRecDouble(R, c.Level, f, 999);
      KorviSetRecDouble(R, c.Level, "SvazSK1", 77);
    });
    ASSERT_TRUE(RunKind(k, matEdit, obj, carry, [&](TTestKindDlg* d) {
      if (c.Level == 80) {
        // The lawn keeps no total under trees and shrubs: its edit shows the sum of the classes.
        EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtVymeraSK"))->Text(), "5,00");
        EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtSvazSK1"))->Text(), "5,00");
      }
      Click(d->OKBtn);
    }));
    std::unique_ptr<TKindRec> r = KindStored(k, 5);
    for (const auto& [f, v] : c.Stored) EXPECT_EQ(r->Dbl(f), v) << f;
  }
}

TEST_F(KindMasks, AvenueLengthAndTreeRowAreaComeFromTheGraphicObject) {
  struct TCase {
    std::uint16_t Level;
    const char* Field;
    const char* Control;
    double Graphic;  // the line's length, the area's size
  } cases[] = {{140, "Delka", "edtDelka", 50}, {142, "VymeraGr", "edtVymeraGr", 256}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Level);
    const TKind& k = Kind(c.Level);
    Ref<IGrfObject> obj = Object(k, 7);
    KindStore(k, 7, [&](std::uint8_t* R) { KorviSetRecDouble(R, c.Level, c.Field, 11); });
    // Viewed: the stored value. Edited: the object's.
    RunKind(k, matShow, obj, TCarryRec{}, [&](TTestKindDlg* d) {
      EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control(c.Control))->Text(), "11,00");
      Click(d->CancelBtn);
    });
    ASSERT_TRUE(RunKind(k, matEdit, obj, TCarryRec{}, [&](TTestKindDlg* d) {
      EXPECT_EQ(Shown(d->Control(c.Control)), c.Graphic);
      EXPECT_TRUE(IsReadOnly(d->Control(c.Control)));
      Click(d->OKBtn);
    }));
    EXPECT_EQ(KindStored(k, 7)->Dbl(c.Field), c.Graphic);
    // A silent carry follows a changed geometry.
    KindStore(k, 7, [&](std::uint8_t* R) { KorviSetRecDouble(R, c.Level, c.Field, 1); });
    EXPECT_TRUE(RunKind(k, matCarry, obj, TCarryRec{}, nullptr));
    EXPECT_EQ(KindStored(k, 7)->Dbl(c.Field), c.Graphic);
  }
}

// --- rights, copy and paste -------------------------------------------------------------------

TEST_F(KindMasks, FieldRightsDecideWhatMayBeEdited) {
  for (const TKind& k : Kinds()) {
    Ref<IGrfObject> obj = Object(k, 3);
    KindStore(k, 3, [](std::uint8_t*) {});
    const std::vector<std::string> controls = Words(k.Controls);
    for (const std::string& denied : controls) {
      SCOPED_TRACE(Trace(k) + " " + denied);
      Env->Rights.clear();
      Env->Rights["AppDb\\" + std::to_string(k.Level) + "\\" + denied.substr(3)] = false;
      ASSERT_FALSE(RunKind(k, matEdit, obj, TCarryRec{}, [&](TTestKindDlg* d) {
        for (const std::string& c : controls) EXPECT_EQ(IsReadOnly(d->Control(c)), c == denied) << c;
        if (denied.rfind("cis", 0) == 0) { EXPECT_TRUE(IsReadOnly(d->Control("num" + denied.substr(3)))); }
        if (d->TaxonyFrame) { EXPECT_TRUE(d->TaxonyFrame->Edit()); }
        if (d->VypocetOrezuBtn) {
          EXPECT_FALSE(d->VypocetOrezuBtn->isHidden());
          EXPECT_EQ(d->VypocetOrezuBtn->isEnabled(), denied != "edtPlochaOrezu");
        }
        Click(d->CancelBtn);
      }));
    }
  }
  Env->Rights = {{"AppDb\\40\\Taxony", false}, {"AppDb\\50\\Taxon", false}};
  for (std::uint16_t level : {40, 50}) {
    const TKind& k = Kind(level);
    Ref<IGrfObject> obj = Object(k, 3);
    ASSERT_FALSE(RunKind(k, matEdit, obj, TCarryRec{}, [&](TTestKindDlg* d) {
      if (d->TaxonyFrame) { EXPECT_FALSE(d->TaxonyFrame->Edit()); }
      if (d->cbTaxonBtn) {
        EXPECT_TRUE(d->cbTaxonBtn->isHidden());
        EXPECT_TRUE(d->DeleteTaxonBtn->isHidden());
      }
      Click(d->CancelBtn);
    }));
  }
}

TEST_F(KindMasks, CopyAndPasteCarryTheKindsValuesWithinTheKind) {
  for (const TKind& k : Kinds()) {
    SCOPED_TRACE(Trace(k));
    const std::vector<std::string> controls = Words(k.Controls);
    const std::vector<std::string> copied = Words(k.Copied);
    Ref<IGrfObject> a = Object(k, 10), b = Object(k, 11);
    if (k.Level == 50) Taxa->Chosen = 12;
    ASSERT_FALSE(RunKind(k, matCreate, a, TCarryRec{}, [&](TTestKindDlg* d) {
      EXPECT_FALSE(d->PasteBtn->isEnabled());
      for (const std::string& c : controls) Enter(d, c, c.rfind("cis", 0) == 0 ? "3" : "7");
      Retype(d->Stav.Num, "4");
      Leave(d->Stav.Num);
      if (d->cbTaxonBtn) Click(d->cbTaxonBtn);
      Click(d->CopyBtn);
      EXPECT_TRUE(d->PasteBtn->isEnabled());
      Click(d->CancelBtn);
    }));
    // The kinds after this one have copied nothing yet: their masks keep their own clipboard.
    if (&k != &Kinds().back()) {
      const TKind& other = *(&k + 1);
      Ref<IGrfObject> o = Object(other, 12);
      ASSERT_FALSE(RunKind(other, matCreate, o, TCarryRec{}, [](TTestKindDlg* d) {
        EXPECT_FALSE(d->PasteBtn->isEnabled());
        Click(d->CancelBtn);
      }));
    }
    ASSERT_FALSE(RunKind(k, matCreate, b, TCarryRec{}, [&](TTestKindDlg* d) {
      ASSERT_TRUE(d->PasteBtn->isEnabled());
      Click(d->PasteBtn);
      for (const std::string& c : controls) {
        const bool taken = std::find(copied.begin(), copied.end(), c) != copied.end();
        const double want = !taken ? 0 : c.rfind("cis", 0) == 0 ? 3 : 7;
        EXPECT_EQ(Shown(d->Control(c)), want) << c;
      }
      EXPECT_EQ(d->Stav.Box->Code(), 4);
      if (d->edtTaxon) { EXPECT_EQ(d->edtTaxon->Text(), "12"); }
      if (d->cbTaxon) { EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata"); }
      Click(d->CancelBtn);
    }));
  }
}

TEST_F(KindMasks, CommonItemsFillANewObjectOfEveryKind) {
  for (const TKind& k : Kinds()) {
    SCOPED_TRACE(Trace(k));
    tApplClibRec items;
    items.Spravce = 9;
    items.Stav = 2;
    items.Poznamka = "společná";
    TfrmAplClib::FillApplClib(items, k.Level);
    Env->Rights = {{"AppDb\\" + std::to_string(k.Level) + "\\Stav", false}};
    Ref<IGrfObject> obj = Object(k, 60);
    bool filled = false;
    int ticks = 0;
    WhenShown<TfrmAplClib>([&](TfrmAplClib* f) {
      EXPECT_EQ(f->cisStav->CodeBookName(), "ZDRAVSTAV");
      filled = true;
      Click(f->OKBtn);
    });
    // Not in the pass of the timers that closed the common-items dialog: its loop ends first.
    ASSERT_TRUE(RunKind(
        k, matCreate, obj, TCarryRec{},
        [&](TTestKindDlg* d) {
          EXPECT_EQ(d->Spravce.Num->Text(), "9");
          EXPECT_EQ(d->Stav.Box->Code(), 0);  // withheld
          Click(d->OKBtn);
        },
        nullptr, [&] { return filled && ++ticks > 1; }));
    EXPECT_TRUE(filled);
    std::unique_ptr<TKindRec> r = KindStored(k, 60);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Int("Spravce"), 9);
    EXPECT_EQ(r->Int("Stav"), 0);
  }
  TfrmAplClib::FillApplClib(tApplClibRec{}, 0);
}

// --- taxa shares --------------------------------------------------------------------------------

TEST_F(KindMasks, TaxaSharesLoadAndStoreAtMostFifteen) {
  struct TCase {
    std::uint16_t Level;
    int Page;  // the page the shares stand on
  } cases[] = {{40, 0}, {60, 0}, {61, 1}, {70, 1}, {140, 0}, {142, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Level);
    const TKind& k = Kind(c.Level);
    Ref<IGrfObject> obj = Object(k, 20);
    // A stored count above 15 loads 15 shares.
    TZastoupeniTaxonu fifteen;
    for (int i = 0; i < 15; ++i)
      fifteen.push_back({100 + i, static_cast<std::uint8_t>(i + 1)});
    KindStore(k, 20, [&](std::uint8_t* R) {
      KorviSetRecShares(R, c.Level, fifteen);
      KorviSetRecWord(R, c.Level, "PocTaxonu", 20);
    });
    ASSERT_TRUE(RunKind(k, matEdit, obj, TCarryRec{}, [&](TTestKindDlg* d) {
      ASSERT_TRUE(d->TaxonyFrame);
      int page = -1;
      for (int i = 0; i < d->pgcData->count() && page < 0; ++i)
        if (d->pgcData->widget(i)->isAncestorOf(d->TaxonyFrame)) page = i;
      EXPECT_EQ(page, c.Page);
      if (c.Page == 1) { EXPECT_EQ(d->pgcData->tabText(1).toStdString(), "Taxony"); }
      EXPECT_EQ(d->TaxonyFrame->ZastoupeniTaxonu(), fifteen);
      EXPECT_TRUE(d->TaxonyFrame->Edit());
      // Sixteen in the list: the first fifteen are stored.
      TZastoupeniTaxonu sixteen = fifteen;
      sixteen.insert(sixteen.begin(), {7, 1});
      d->TaxonyFrame->Taxony()->clear();
      d->TaxonyFrame->SetZastoupeniTaxonu(sixteen);
      Click(d->OKBtn);
    }));
    std::unique_ptr<TKindRec> r = KindStored(k, 20);
    EXPECT_EQ(r->Word("PocTaxonu"), 15);
    TZastoupeniTaxonu want(fifteen.begin(), fifteen.end() - 1);
    want.insert(want.begin(), {7, 1});
    EXPECT_EQ(KorviRecShares(r->Buf.data(), c.Level), want);
    r.reset();
    // Fewer shares: the entries beyond the new count are cleared.
    ASSERT_TRUE(RunKind(k, matEdit, obj, TCarryRec{}, [&](TTestKindDlg* d) {
      d->TaxonyFrame->Taxony()->clear();
      d->TaxonyFrame->SetZastoupeniTaxonu({{5, 60}, {6, 40}});
      Click(d->OKBtn);
    }));
    r = KindStored(k, 20);
    EXPECT_EQ(KorviRecShares(r->Buf.data(), c.Level), (TZastoupeniTaxonu{{5, 60}, {6, 40}}));
    KorviSetRecWord(r->Buf.data(), c.Level, "PocTaxonu", 15);
    EXPECT_EQ(KorviRecShares(r->Buf.data(), c.Level)[2], tZastoupeniTaxonuRec{});
    EXPECT_EQ(KorviRecShares(r->Buf.data(), c.Level)[14], tZastoupeniTaxonuRec{});
  }
}

// --- kind by kind -------------------------------------------------------------------------------

TEST_F(KindMasks, HedgeCutAreaIsTopAndSidesRoundedHalfToEven) {
  struct TCase {
    double L, W, H, Area;
  } cases[] = {
      {10, 1, 2, 54},      // 10 + 40 + 4
      {10, 1, 0, 10},      // the top alone
      {1.5, 0.75, 0, 1.12},  // 1.125: the half goes to the even cent
      {0.75, 0.5, 0, 0.38},  // 0.375
      {2.5, 0.25, 0, 0.62},  // 0.625
      {0, 0, 3, 0},
      {4, 0.5, 1.25, 13.25},  // 2 + 10 + 1.25
  };
  for (const TCase& c : cases) EXPECT_EQ(HedgeCutArea(c.L, c.W, c.H), c.Area) << c.L << " " << c.W << " " << c.H;

  // In the mask: the button computes from what is shown; the record changes on OK only.
  const TKind& k = Kind(61);
  Ref<IGrfObject> obj = Object(k, 30);
  KindStore(k, 30, [](std::uint8_t* R) { KorviSetRecDouble(R, 61, "PlochaOrezu", 1); });
  EXPECT_FALSE(RunKind(k, matEdit, obj, TCarryRec{}, [](TTestKindDlg* d) {
    Retype(d->Control("edtDelka"), "10");
    Retype(d->Control("edtSirka"), "1");
    Retype(d->Control("edtVyska"), "2");
    Click(d->VypocetOrezuBtn);
    EXPECT_EQ(dynamic_cast<TcrNumericEdit*>(d->Control("edtPlochaOrezu"))->Text(), "54,00");
    Click(d->CancelBtn);
  }));
  EXPECT_EQ(KindStored(k, 30)->Dbl("PlochaOrezu"), 1);
  EXPECT_TRUE(RunKind(k, matEdit, obj, TCarryRec{}, [](TTestKindDlg* d) {
    // The measures show one decimal: 1.25 + 7.5 + 1.5.
    Retype(d->Control("edtDelka"), "2,5");
    Retype(d->Control("edtSirka"), "0,5");
    Retype(d->Control("edtVyska"), "1,5");
    Click(d->VypocetOrezuBtn);
    Click(d->OKBtn);
  }));
  EXPECT_EQ(KindStored(k, 30)->Dbl("PlochaOrezu"), 10.25);
}

TEST_F(KindMasks, ShrubLinksItsTaxonAndDrawsItsCrown) {
  const TKind& k = Kind(50);
  Ref<IGrfObject> obj = Object(k, 40);
  Taxa->Chosen = 12;
  ASSERT_TRUE(RunKind(k, matCreate, obj, TCarryRec{}, [](TTestKindDlg* d) {
    EXPECT_EQ(d->cbTaxon->Text(), "nezadáno");
    Click(d->cbTaxonBtn);
    EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
    EXPECT_TRUE(d->InfoTaxonBtn->isEnabled());
    Retype(d->Control("edtPrumerKoruny"), "3");
    Retype(d->Control("edtInvCislo"), "K-0123456789");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TKindRec> r = KindStored(k, 40);
  EXPECT_EQ(r->Int("Taxon"), 12);
  EXPECT_EQ(r->Dbl("PrumerKoruny"), 3);
  EXPECT_EQ(dynamic_cast<IGrfPoint*>(obj.get())->GetParameter("Polomer"), "1.5");
  EXPECT_EQ(obj->GetLabelText(1), "K-01234567");  // the field's width
  r.reset();
  ASSERT_TRUE(RunKind(k, matEdit, obj, TCarryRec{}, [](TTestKindDlg* d) {
    Click(d->DeleteTaxonBtn);
    EXPECT_EQ(d->edtTaxon->Text(), "0");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(KindStored(k, 40)->Int("Taxon"), 0);
}

TEST_F(KindMasks, CountsStayWithinSixteenBits) {
  const TKind& k = Kind(142);
  Ref<IGrfObject> obj = Object(k, 50);
  std::vector<std::string> messages;
  ASSERT_TRUE(RunKind(k, matCreate, obj, TCarryRec{}, [](TTestKindDlg* d) {
    // More than sixteen bits hold is refused at the field, not cut down unseen.
    Retype(d->Control("edtPocetStromu"), "70000");
    Retype(d->Control("edtPocetRad"), "3");
    Click(d->OKBtn);
    EXPECT_TRUE(d->isVisible());
    Retype(d->Control("edtPocetStromu"), "65535");
    Click(d->OKBtn);
  }, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{"W: Hodnota pole „Počet stromů“ smí být nejvýše 65 535."});
  std::unique_ptr<TKindRec> r = KindStored(k, 50);
  EXPECT_EQ(r->Word("PocetStromu"), 65535);
  EXPECT_EQ(r->Word("PocetRad"), 3);
  EXPECT_EQ(r->Int("Typ"), 0);  // the neighbouring fields are untouched by the counts
  EXPECT_EQ(r->Dbl("SadHodnota"), 0);
}

}  // namespace korvi::kindtest
