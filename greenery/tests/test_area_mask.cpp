// The mask of a greenery area driven offscreen with widget events: a required and unique name,
// the protection lists kept as bits by position, the cadastral and district assignments, copy and
// paste between area masks, field rights, the carry; the runner's rights, style key and label;
// the area browser's choice and the name of an area.
#include <gtest/gtest.h>

#include <QListWidget>

#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_OblastDlg.h"
#include "greenery/tests/MaskTestKit.h"
#include "layers/grf/browser/Br_Grf.h"

namespace korvi::areatest {

using namespace masktest;

class TTestOblastDlg : public TOblastDlg {
public:
  using TOblastDlg::TOblastDlg;
  std::vector<std::string> Messages;

protected:
  void Warning(const std::string& Text) override { Messages.push_back("W: " + Text); }
  void Error(const std::string& Text) override { Messages.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Messages.push_back("Q: " + Text);
    return true;
  }
};

class AreaMask : public Masks {
protected:
  void SetUp() override {
    Masks::SetUp();
    Ref<test::TTestCodeBookMgr> m = Books();
    for (int i = 0; i < 20; ++i) m->Item("OCHRANAPAMATEK", 100 + i, "památka " + std::to_string(i));
    m->Item("OCHRANAPRIRODY", 7, "park").Item("OCHRANAPRIRODY", 3, "rezervace");
    for (const char* book : {"PRISTUP", "OCHRANA", "DRUHZELENE", "VYZNAMNOST", "STAVOBLASTI", "PODKLADY", "ZPRACOVATEL"})
      m->Item(book, 2, "druhý");
    SetCurrentCodeBookMgr(m);
    TOblastDlg::Clipboard() = TOblastClip{};
    TOblastDlg::ChooseCadaster = nullptr;
    TOblastDlg::ChooseDistrict = nullptr;
  }
  void TearDown() override {
    TOblastDlg::ChooseCadaster = nullptr;
    TOblastDlg::ChooseDistrict = nullptr;
    TMaskDlg::CadasterName = nullptr;
    TMaskDlg::DistrictName = nullptr;
    Masks::TearDown();
  }
  Ref<IGrfObject> Area(std::int32_t Number) {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    const double x = 5000.0 + 100 * Number;
    a->SetElementCoords(0, {TMapCoordF{x, 0}, TMapCoordF{x + 50, 0}, TMapCoordF{x + 50, 50}, TMapCoordF{x, 50}});
    a->SetIdt(TGrfIdt::Make(3, 10, 0, Number));
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(a), true));
    return a;
  }
  bool RunArea(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry,
               std::function<void(TTestOblastDlg*)> Work, std::vector<std::string>* Messages = nullptr) {
    TTestOblastDlg dlg(App.get());
    if (Work) WhenShown<TTestOblastDlg>(Work);
    const bool r = dlg.Execute(Action, Obj, Carry);
    if (Messages) *Messages = dlg.Messages;
    return r;
  }
  struct TAreaRec {
    Ref<IKorviGrfDbFile> Db;
    std::vector<std::uint8_t> Buf;
    ~TAreaRec() {
      if (Db) Db->RecordNull(Buf.data());
    }
    std::int32_t Int(const char* F) const { return KorviRecInt32(Buf.data(), 10, F); }
    double Dbl(const char* F) const { return KorviRecDouble(Buf.data(), 10, F); }
    std::uint16_t Word(const char* F) const { return KorviRecWord(Buf.data(), 10, F); }
    std::string Text(const char* F) const {
      return JivSlotText(Buf.data() + KorviRecordOffset(KorviDatabase(10)->Rec, F));
    }
  };
  std::unique_ptr<TAreaRec> AreaStored(std::int32_t Number) {
    auto r = std::make_unique<TAreaRec>();
    Ref<IDbFile> db = App->PrimaryWorkDatabase(10, true, true);
    r->Db = Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
    r->Buf.assign(static_cast<std::size_t>(KorviDatabase(10)->Rec.RecordSize), 0);
    if (!r->Db->Read(TGrfIdt::Make(3, 10, 0, Number), r->Buf.data(), true)) {
      r->Db = nullptr;
      return nullptr;
    }
    return r;
  }
  // Creates an area with a name through the mask.
  Ref<IGrfObject> Named(std::int32_t Number, const char* Name) {
    Ref<IGrfObject> a = Area(Number);
    EXPECT_TRUE(RunArea(matCreate, a, TCarryRec{}, [&](TTestOblastDlg* d) {
      Retype(d->edtNazev, Name);
      Click(d->OKBtn);
    }));
    return a;
  }
};

TEST_F(AreaMask, RunnerRegistersRightsStyleAndLabel) {
  auto rec = MakeRef<TRightsRecorder>();
  TOblastRun run;
  run.Rights = Ref<IRightsReg>(rec);
  run.RegisterRights();
  std::vector<std::string> keys;
  for (const auto& [k, c] : rec->Rights) keys.push_back(k.substr(std::string("AppDb\\10\\").size()));
  EXPECT_EQ(keys, (std::vector<std::string>{"Comment", "ApplClib", "Clipboard", "Cadaster", "District", "Nazev",
                                            "EvidCislo", "Spravce", "Udrzovatel", "Trida", "Pristup", "Ochrana",
                                            "DruhZelene", "Vyznam", "RokRealizace", "CenaRealizace", "Stav",
                                            "DatumStav", "Podklady", "Zpracovatel", "OchPamatek", "OchPrirody"}));
  EXPECT_EQ(rec->Rights[4].second, "Položky aplikační databáze\\10 \\Určení příslušnosti k městské části");
  std::vector<std::uint8_t> r(static_cast<std::size_t>(KorviDatabase(10)->Rec.RecordSize), 0);
  KorviSetRecInt32(r.data(), 10, "Udrzovatel", 3);
  const int at = KorviRecordOffset(KorviDatabase(10)->Rec, "Nazev");
  JivSlotSetText(r.data() + at, "Stromovka");
  struct TCase {
    std::int32_t Theme;
    const char* Style;
    const char* Label;
  } cases[] = {{0, "10\\3", "Stromovka"}, {1, "caller", "Stromovka"}, {2, "caller", "caller"}};
  for (const TCase& c : cases) {
    std::string style = "caller", label = "caller";
    run.StyleFromDb(c.Theme, r.data(), style);
    run.LabelFromDb(c.Theme, r.data(), label);
    EXPECT_EQ(style, c.Style) << c.Theme;
    EXPECT_EQ(label, c.Label) << c.Theme;
  }
  JivSlotClear(r.data() + at);
  EXPECT_TRUE(dynamic_cast<TOblastDlg*>(KorviMaskDlgForLevel(App.get(), 10).get()));
  EXPECT_TRUE(dynamic_cast<TOblastRun*>(MaskRunForLevel(10).get()));
}

TEST_F(AreaMask, NameIsRequiredAndUnique) {
  Ref<IGrfObject> a = Area(1);
  std::vector<std::string> messages;
  ASSERT_TRUE(RunArea(matCreate, a, TCarryRec{}, [](TTestOblastDlg* d) {
    const char* pages[] = {"Hlavní", "Ochrana", "Poznámka", "Historie"};
    ASSERT_EQ(d->pgcData->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->pgcData->tabText(i).toStdString(), pages[i]);
    EXPECT_TRUE(d->sbtClip->isHidden());
    EXPECT_TRUE(d->sbtLoadClip->isHidden());
    d->pgcData->setCurrentIndex(1);
    Click(d->OKBtn);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->pgcData->currentIndex(), 0);
    Retype(d->edtNazev, "Stromovka");
    Retype(d->edtEvidCislo, "EV-0123456789");
    Retype(d->Pristup.Num, "2");
    Retype(d->edtRokRealizace, "1998");
    Retype(d->edtCenaRealizace, "1500,5");
    Shot(d, "mask_area_create");
    Click(d->OKBtn);
  }, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{"W: Název musí být zadán !"});
  std::unique_ptr<TAreaRec> r = AreaStored(1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text("Nazev"), "Stromovka");
  EXPECT_EQ(r->Text("EvidCis"), "EV-0123456");  // the field's width
  EXPECT_EQ(r->Int("Pristup"), 2);
  EXPECT_EQ(r->Word("RokRealiz"), 1998);
  EXPECT_EQ(r->Dbl("CenaRealiz"), 1500.5);
  EXPECT_EQ(a->GetLabelText(0), "Stromovka");
  r.reset();

  // A new area with an existing name is refused; so is renaming another area to it, every time.
  Ref<IGrfObject> b = Area(2);
  ASSERT_TRUE(RunArea(matCreate, b, TCarryRec{}, [](TTestOblastDlg* d) {
    Retype(d->edtNazev, "Stromovka");
    Click(d->OKBtn);
    EXPECT_TRUE(d->isVisible());
    Retype(d->edtNazev, "Letná");
    Click(d->OKBtn);
  }, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{"W: Oblast se zadaným názvem již existuje !"});
  ASSERT_FALSE(RunArea(matEdit, b, TCarryRec{}, [](TTestOblastDlg* d) {
    Retype(d->edtNazev, "Stromovka");
    Click(d->OKBtn);
    Click(d->OKBtn);
    EXPECT_TRUE(d->isVisible());
    Click(d->CancelBtn);
  }, &messages));
  EXPECT_EQ(messages.size(), 2u);
  // Keeping the own name is accepted.
  ASSERT_TRUE(RunArea(matEdit, b, TCarryRec{}, [](TTestOblastDlg* d) {
    Retype(d->edtRokRealizace, "2001");
    Click(d->OKBtn);
  }, &messages));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(AreaStored(2)->Text("Nazev"), "Letná");
  EXPECT_EQ(AreaStored(2)->Word("RokRealiz"), 2001);
}

TEST_F(AreaMask, ProtectionsAreBitsByPosition) {
  Ref<IGrfObject> a = Area(3);
  ASSERT_TRUE(RunArea(matCreate, a, TCarryRec{}, [](TTestOblastDlg* d) {
    ASSERT_EQ(d->OchranaPamatekBox->count(), 16);  // of twenty
    EXPECT_EQ(d->OchranaPamatekBox->item(15)->text().toStdString(), "památka 15");
    ASSERT_EQ(d->OchranaPrirodyBox->count(), 2);
    d->OchranaPamatekBox->item(3)->setCheckState(Qt::Checked);
    d->OchranaPamatekBox->item(15)->setCheckState(Qt::Checked);
    d->OchranaPrirodyBox->item(1)->setCheckState(Qt::Checked);
    Retype(d->edtNazev, "Chráněná");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TAreaRec> r = AreaStored(3);
  EXPECT_EQ(r->Word("OchPamatek"), (1u << 3) | (1u << 15));
  EXPECT_EQ(r->Word("OchPrirody"), 1u << 1);
  r.reset();
  RunArea(matShow, a, TCarryRec{}, [](TTestOblastDlg* d) {
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(d->OchranaPamatekBox->item(i)->checkState() == Qt::Checked, i == 3 || i == 15) << i;
    EXPECT_FALSE(d->OchranaPamatekBox->isEnabled());
    Click(d->CancelBtn);
  });
}

TEST_F(AreaMask, CopyAndPasteCarryThePassportButNotTheName) {
  Ref<IGrfObject> a = Area(4);
  TMaskDlg::CadasterName = [](std::int32_t N) { return N == 5 ? std::string("Bubeneč") : std::string(); };
  TOblastDlg::ChooseCadaster = [](std::int32_t& N) {
    N = 5;
    return true;
  };
  ASSERT_TRUE(RunArea(matCreate, a, TCarryRec{}, [](TTestOblastDlg* d) {
    Retype(d->edtNazev, "První");
    Retype(d->edtEvidCislo, "E1");
    Retype(d->Zpracovatel.Num, "2");
    Retype(d->Pristup.Num, "2");
    Retype(d->edtRokRealizace, "1990");
    d->OchranaPamatekBox->item(1)->setCheckState(Qt::Checked);
    Click(d->edtKatastrBtn);
    EXPECT_EQ(d->edtKatastr->Text(), "Bubeneč");
    d->OchranaPrirodyBox->item(0)->setCheckState(Qt::Checked);
    Click(d->CopyBtn);
    EXPECT_TRUE(d->PasteBtn->isEnabled());
    Click(d->OKBtn);
  }));
  EXPECT_EQ(AreaStored(4)->Int("Cadaster"), 5);
  // Another area: Paste fills what was copied, but only where the user may edit.
  Env->Rights["AppDb\\10\\Pristup"] = false;
  Env->Rights["AppDb\\10\\OchPamatek"] = false;
  Ref<IGrfObject> b = Area(5);
  ASSERT_TRUE(RunArea(matCreate, b, TCarryRec{}, [](TTestOblastDlg* d) {
    ASSERT_TRUE(d->PasteBtn->isEnabled());
    Click(d->PasteBtn);
    Click(d->PasteBtn);
    EXPECT_EQ(d->OchranaPrirodyBox->count(), 2);  // pasting twice adds no items
    EXPECT_EQ(d->OchranaPrirodyBox->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d->edtNazev->Text(), "");
    EXPECT_EQ(d->edtKatastr->Text(), "");
    Retype(d->edtNazev, "Druhá");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TAreaRec> r = AreaStored(5);
  EXPECT_EQ(r->Int("Zpracovatel"), 2);
  EXPECT_EQ(r->Word("RokRealiz"), 1990);
  EXPECT_EQ(r->Word("OchPrirody"), 1);
  EXPECT_EQ(r->Int("Pristup"), 0);      // withheld
  EXPECT_EQ(r->Word("OchPamatek"), 0);  // withheld
  EXPECT_EQ(r->Text("EvidCis"), "");
  EXPECT_EQ(r->Int("Cadaster"), 0);
  r.reset();
  RunArea(matShow, b, TCarryRec{}, [](TTestOblastDlg* d) {
    EXPECT_FALSE(d->PasteBtn->isEnabled());
    Click(d->CancelBtn);
  });
}

TEST_F(AreaMask, AssignmentsFollowTheLayersAndTheCarry) {
  TMaskDlg::DistrictName = [](std::int32_t N) { return N == 8 ? std::string("Praha 7") : std::string(); };
  TCarryRec carry;
  carry.Cadaster = 5;
  carry.District = 8;
  // Without the layers the assignments are carried into a new area but cannot be changed.
  Ref<IGrfObject> a = Area(6);
  ASSERT_TRUE(RunArea(matCreate, a, carry, [](TTestOblastDlg* d) {
    EXPECT_FALSE(d->edtMestCast->isEnabled());
    EXPECT_FALSE(d->DeleteMestCastBtn->isEnabled());
    EXPECT_EQ(d->edtMestCast->Text(), "");
    Retype(d->edtNazev, "Nová");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TAreaRec> r = AreaStored(6);
  EXPECT_EQ(r->Int("Cadaster"), 5);
  EXPECT_EQ(r->Int("District"), 8);
  r.reset();
  // With the district layer: its name ("???" for a number it does not know), its deletion.
  TOblastDlg::ChooseDistrict = [](std::int32_t& N) {
    N = 9;
    return true;
  };
  TCarryRec other;
  other.District = 1;
  ASSERT_TRUE(RunArea(matEdit, a, other, [](TTestOblastDlg* d) {
    EXPECT_EQ(d->edtMestCast->Text(), "Praha 7");  // an edit never takes the carry's
    EXPECT_TRUE(d->DeleteMestCastBtn->isEnabled());
    Click(d->edtMestCastBtn);
    EXPECT_EQ(d->edtMestCast->Text(), "???");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(AreaStored(6)->Int("District"), 9);
  ASSERT_TRUE(RunArea(matEdit, a, other, [](TTestOblastDlg* d) {
    Click(d->DeleteMestCastBtn);
    EXPECT_FALSE(d->DeleteMestCastBtn->isEnabled());
    Click(d->OKBtn);
  }));
  EXPECT_EQ(AreaStored(6)->Int("District"), 0);
  EXPECT_EQ(AreaStored(6)->Int("Cadaster"), 5);
  // The carry a new object inside the area takes.
  TOblastDlg dlg(App.get());
  TCarryRec out;
  dlg.Carry(TGrfIdt::Make(3, 10, 0, 6), out);
  EXPECT_EQ(out.Cadaster, 5);
  EXPECT_EQ(out.District, 0);
}

TEST_F(AreaMask, FieldRightsDecideWhatMayBeEdited) {
  Ref<IGrfObject> a = Named(7, "Práva");
  const std::vector<std::pair<const char*, std::function<bool(TTestOblastDlg*)>>> items{
      {"Nazev", [](TTestOblastDlg* d) { return d->edtNazev->ReadOnly(); }},
      {"EvidCislo", [](TTestOblastDlg* d) { return d->edtEvidCislo->ReadOnly(); }},
      {"Vyznam", [](TTestOblastDlg* d) { return d->Vyznam.Box->ReadOnly() && d->Vyznam.Num->ReadOnly(); }},
      {"Zpracovatel", [](TTestOblastDlg* d) { return d->Zpracovatel.Box->ReadOnly(); }},
      {"RokRealizace", [](TTestOblastDlg* d) { return d->edtRokRealizace->ReadOnly(); }},
      {"CenaRealizace", [](TTestOblastDlg* d) { return d->edtCenaRealizace->ReadOnly(); }},
      {"DatumStav", [](TTestOblastDlg* d) { return d->dtDatumStav->ReadOnly(); }},
      {"OchPamatek", [](TTestOblastDlg* d) { return !d->OchranaPamatekBox->isEnabled(); }},
      {"OchPrirody", [](TTestOblastDlg* d) { return !d->OchranaPrirodyBox->isEnabled(); }},
      {"District", [](TTestOblastDlg* d) { return d->DeleteMestCastBtn->isHidden(); }},
  };
  for (const auto& [item, readOnly] : items) {
    SCOPED_TRACE(item);
    Env->Rights.clear();
    Env->Rights[std::string("AppDb\\10\\") + item] = false;
    ASSERT_FALSE(RunArea(matEdit, a, TCarryRec{}, [&](TTestOblastDlg* d) {
      for (const auto& [other, otherReadOnly] : items) EXPECT_EQ(otherReadOnly(d), other == item) << other;
      Click(d->CancelBtn);
    }));
  }
}

TEST_F(AreaMask, BrowserChoosesAnAreaByName) {
  Named(8, "Letná");
  Named(9, "Stromovka");
  std::string name;
  TOblastBrw::NazevOblasti(App.get(), 9, name);
  EXPECT_EQ(name, "Stromovka");
  TOblastBrw::NazevOblasti(App.get(), 77, name);
  EXPECT_EQ(name, "???");  // as the masks' area boxes show a lost area
  // The browser lists the work file's areas.
  GrfBrwHooks().Layer = [this] { return Env->LayerGrf(); };
  // Cancelled: false and no number.
  std::int32_t number = 8;
  bool shown = false;
  WhenShown<TGrfBrw>([&](TGrfBrw* b) {
    shown = true;
    EXPECT_EQ(b->windowTitle().toStdString().find("Oblast"), 0u) << b->windowTitle().toStdString();
    b->CancelButton()->click();
  });
  EXPECT_FALSE(TOblastBrw::VyberCislo(App.get(), number));
  EXPECT_TRUE(shown);
  EXPECT_EQ(number, 0);
  // The focused row is chosen.
  WhenShown<TGrfBrw>([](TGrfBrw* b) {
    std::vector<PVirtualNode> nodes;
    for (PVirtualNode n = b->Grid()->GetFirst(); n; n = b->Grid()->GetNext(n)) nodes.push_back(n);
    ASSERT_EQ(nodes.size(), 2u);
    TGrfIdt idt;
    for (PVirtualNode n : nodes)
      if (b->NodeIdt(n, idt) && idt.Number == 9) b->Grid()->SetFocusedNode(n);
    b->UpdateActions();
    b->OkBtnClick();
  });
  EXPECT_TRUE(TOblastBrw::VyberCislo(App.get(), number));
  EXPECT_EQ(number, 9);
  // An object's mask picks its area through the browser and shows the area's name.
  Ref<IGrfObject> tree = Tree(1);
  ASSERT_TRUE(Run(matCreate, tree, TCarryRec{}, [](TTestStromDlg* d) {
    WhenShown<TGrfBrw>([](TGrfBrw* b) {
      TGrfIdt idt;
      for (PVirtualNode n = b->Grid()->GetFirst(); n; n = b->Grid()->GetNext(n))
        if (b->NodeIdt(n, idt) && idt.Number == 8) b->Grid()->SetFocusedNode(n);
      b->UpdateActions();
      b->OkBtnClick();
    });
    Click(d->cbOblastBtn);
    EXPECT_EQ(d->edtOblast->Text(), "8");
    EXPECT_EQ(d->cbOblast->Text(), "Letná");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(Stored(1)->Int("Oblast"), 8);
  GrfBrwHooks().Layer = nullptr;
}

}  // namespace korvi::areatest
