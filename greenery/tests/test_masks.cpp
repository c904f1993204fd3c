// The record masks on a graphic file and its tables on the engine, driven offscreen with widget
// events: the solitary tree mask in view, edit, create and carry; its code pairs, field rights,
// copy and paste, the common items and their dialog; the runners' rights, style keys and labels;
// a record written through the mask reads back equal. Pictures of the mask in each mode are kept
// beside the test program.
#include <gtest/gtest.h>

#include "base/tests/BaseTestKit.h"
#include "greenery/tests/MaskTestKit.h"

namespace korvi::masktest {

struct TOwnItem {
  const char* Item;
  std::function<QWidget*(TStromDlg*)> Control;
};

const std::vector<TOwnItem>& OwnItems() {
  static const std::vector<TOwnItem> r{
      {"Typ", [](TStromDlg* d) { return d->Typ.Box; }},
      {"Fyzio", [](TStromDlg* d) { return d->Fyzio.Box; }},
      {"PrumerKoruny", [](TStromDlg* d) { return d->edtPrumerKoruny; }},
      {"Vyska", [](TStromDlg* d) { return d->edtVyska; }},
      {"Koruna", [](TStromDlg* d) { return d->edtKoruna; }},
      {"SadHodnota", [](TStromDlg* d) { return d->edtSadHodnota; }},
      {"Tvarovani", [](TStromDlg* d) { return d->Tvarovani.Box; }},
      {"ObvodKmene", [](TStromDlg* d) { return d->edtObvodKmene; }},
      {"Prislusnost", [](TStromDlg* d) { return d->Prislusnost.Box; }},
      {"InvCislo", [](TStromDlg* d) { return d->edtInvCislo; }},
      {"Umisteni", [](TStromDlg* d) { return d->Umisteni.Box; }},
      {"VstupKeKorenum", [](TStromDlg* d) { return d->VstupKeKorenum.Box; }},
      {"Perspektiva", [](TStromDlg* d) { return d->Perspektiva.Box; }},
      {"Nalehavost", [](TStromDlg* d) { return d->Nalehavost.Box; }},
      {"TypZasahu", [](TStromDlg* d) { return d->TypZasahu.Box; }},
      {"Vitalita", [](TStromDlg* d) { return d->Vitalita.Box; }},
      {"Bezpecnost", [](TStromDlg* d) { return d->Bezpecnost.Box; }},
      {"Doporuceno", [](TStromDlg* d) { return d->Doporuceno.Box; }},
  };
  return r;
}

void SetText(std::uint8_t* Rec, const char* Field, const std::string& Text) {
  JivSlotSetText(Rec + KorviRecordOffset(KorviDatabase(30)->Rec, Field), Text);
}

// --- runners ----------------------------------------------------------------------------------

TEST_F(Masks, RunnersRegisterEveryItemOfTheTreeUnderItsLevel) {
  auto rec = MakeRef<TRightsRecorder>();
  App->RegisterRights(Ref<IRightsReg>(rec));
  std::map<std::string, std::string> tree;
  for (const auto& [k, c] : rec->Rights)
    if (k.rfind("AppDb\\30\\", 0) == 0) tree[k] = c;
  // Three of the base, one of the area, nine of the object level, three planted, nineteen own.
  EXPECT_EQ(tree.size(), 3u + 1u + 9u + 3u + 19u);
  const std::pair<const char*, const char*> cases[] = {
      {"AppDb\\30\\Comment", "Položky aplikační databáze\\30 Solitérní strom\\Poznámka"},
      {"AppDb\\30\\ApplClib", "Položky aplikační databáze\\30 Solitérní strom\\Schránka vybraných položek"},
      {"AppDb\\30\\Oblast", "Položky aplikační databáze\\30 Solitérní strom\\Oblast"},
      {"AppDb\\30\\Trida", "Položky aplikační databáze\\30 Solitérní strom\\Intenzitní třída"},
      {"AppDb\\30\\Rusty", "Položky aplikační databáze\\30 Solitérní strom\\Růsty"},
      {"AppDb\\30\\Perspektiva", "Položky aplikační databáze\\30 Solitérní strom\\Perspektiva dřevin"},
      {"AppDb\\30\\Doporuceno", "Položky aplikační databáze\\30 Solitérní strom\\Doporučený zásah"},
  };
  for (const auto& [k, c] : cases) EXPECT_EQ(tree[k], c) << k;
  // The own items follow the inherited ones, in the record's order.
  std::vector<std::string> keys;
  for (const auto& [k, c] : rec->Rights)
    if (k.rfind("AppDb\\30\\", 0) == 0) keys.push_back(k.substr(9));
  ASSERT_EQ(keys.size(), 35u);
  EXPECT_EQ(keys[15], "Rusty");
  EXPECT_EQ(keys[16], "Typ");
  EXPECT_EQ(keys[34], "Doporuceno");
  // Levels without a mask have no runner and no dialog.
  for (std::uint16_t level : {160, 210, 31, 0}) {
    EXPECT_EQ(MaskRunForLevel(level), nullptr) << level;
    EXPECT_EQ(KorviMaskDlgForLevel(App.get(), level), nullptr) << level;
  }
}

TEST_F(Masks, StyleKeysAndLabelsComeFromTheRecord) {
  struct TCase {
    std::int32_t Udrzovatel, Tvarovani, Typ;
    const char* Inv;
    std::int32_t Theme;
    const char* Style;  // nullptr: the caller's text stays
    const char* Label;
  } cases[] = {
      {4, 2, 11, "A-17", 0, "30\\4\\2\\11", "A-17"},
      {0, 0, 0, "", 0, "30\\0\\0\\0", ""},
      {-3, 7, 1, "X", 1, nullptr, "X"},
      {4, 2, 11, "A-17", 2, nullptr, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Theme);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0);
    KorviSetRecInt32(rec.data(), 30, "Udrzovatel", c.Udrzovatel);
    KorviSetRecInt32(rec.data(), 30, "Tvarovani", c.Tvarovani);
    KorviSetRecInt32(rec.data(), 30, "Typ", c.Typ);
    SetText(rec.data(), "InvCislo", c.Inv);
    TStromRun run;
    std::string style = "caller", label = "caller";
    run.StyleFromDb(c.Theme, rec.data(), style);
    run.LabelFromDb(c.Theme, rec.data(), label);
    EXPECT_EQ(style, c.Style ? c.Style : "caller");
    EXPECT_EQ(label, c.Label ? c.Label : "caller");
    // The application answers the same through the runner of the object's level.
    EXPECT_EQ(App->StyleFromDb(TGrfIdt::Make(1, 30, 0, 1), c.Theme, rec.data()), c.Style ? c.Style : "");
    JivSlotClear(rec.data() + KorviRecordOffset(KorviDatabase(30)->Rec, "InvCislo"));
  }
}

// --- the tree mask ----------------------------------------------------------------------------

TEST_F(Masks, CreatedRecordReadsBackEqualAndEditChangesIt) {
  Ref<IGrfObject> tree = Tree(5);
  tree->SetAppData("StreetNumber", "12");
  TCarryRec carry;
  carry.Cadaster = 55;
  carry.District = 66;
  carry.Oblast = 0;
  carry.Spravce = 3;
  carry.Udrzovatel = 4;
  carry.LapInfo.StreetNumber = 12;
  carry.LapInfo.StreetLap.Crossing1 = 7;
  Taxa->Chosen = 12;
  std::string caption;
  ASSERT_TRUE(Run(matCreate, tree, carry, [&](TTestStromDlg* d) {
    caption = d->windowTitle().toStdString();
    // The carried values are in the controls before the user types.
    EXPECT_EQ(d->Spravce.Box->Code(), 3);
    EXPECT_EQ(d->Udrzovatel.Num->Text(), "4");
    EXPECT_EQ(d->edtStreetNumber->Text(), "12");
    EXPECT_EQ(d->edtLap1->Text(), "7");
    EXPECT_EQ(d->edtIdObjektu->Text(), "5");
    EXPECT_EQ(d->cbTaxon->Text(), "nezadáno");
    EXPECT_TRUE(d->InfoTaxonBtn->isEnabled());
    Retype(d->Typ.Num, "2");
    Pick(d->Tvarovani.Box, "volně rostoucí");
    Pick(d->Doporuceno.Box, "zdravotní řez");
    Retype(d->edtVyska, "12,5");
    Retype(d->edtPrumerKoruny, "5");
    Retype(d->edtObvodKmene, "140");
    Retype(d->edtInvCislo, "INV-0123456789");
    Retype(d->Stav.Num, "2");
    d->dtDatumVzniku->SetDate(EncodeDate(2020, 4, 15));
    Retype(d->memComment, "u školy");
    Click(d->cbTaxonBtn);
    EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
    Shot(d, "mask_tree_create");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(caption, "Solitérní strom - zakládání PARK (gr.č.: 5)");
  std::unique_ptr<TRec> r = Stored(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Int("Typ"), 2);
  EXPECT_EQ(r->Int("Tvarovani"), 2);
  EXPECT_EQ(r->Int("Doporuceno"), 4);
  EXPECT_EQ(r->Dbl("Vyska"), 12.5);
  EXPECT_EQ(r->Dbl("PrumerKoruny"), 5);
  EXPECT_EQ(r->Dbl("ObvodKmene"), 140);
  EXPECT_EQ(r->Text("InvCislo"), "INV-012345");  // the field's width, not more
  EXPECT_EQ(r->Int("Taxon"), 12);
  EXPECT_EQ(r->Int("Stav"), 2);
  EXPECT_EQ(r->Dbl("DatumVysadby"), EncodeDate(2020, 4, 15));
  EXPECT_EQ(r->Text("Comment"), "u školy");
  EXPECT_EQ(r->Int("Spravce"), 3);
  EXPECT_EQ(r->Int("Cadaster"), 55);
  EXPECT_EQ(r->Int("District"), 66);
  EXPECT_EQ(r->Int("Street"), 12);
  EXPECT_EQ(r->Int("Crossing1"), 7);
  EXPECT_EQ(r->Int("Fyzio"), 0);  // a code that is not given is 0
  EXPECT_EQ(r->Int("CreationUser"), 7);
  EXPECT_GT(r->Dbl("CreationTime"), 0);
  // The object's style, labels and drawn radius follow the record; its application data is gone.
  EXPECT_EQ(tree->GetStyle(0), "30\\4\\2\\2");
  EXPECT_EQ(tree->GetLabelText(0), "INV-012345");
  EXPECT_EQ(tree->GetLabelText(1), "INV-012345");
  EXPECT_EQ(dynamic_cast<IGrfPoint*>(tree.get())->GetParameter("Polomer"), "2.5");
  EXPECT_EQ(tree->GetAppData("StreetNumber"), "");

  // Edit: the controls show what was stored; a changed height is written, the rest kept.
  const TDateTime created = r->Dbl("CreationTime");
  r.reset();
  ASSERT_TRUE(Run(matEdit, tree, TCarryRec{}, [&](TTestStromDlg* d) {
    EXPECT_EQ(d->Typ.Box->Code(), 2);
    EXPECT_EQ(d->Typ.Num->Text(), "2");
    EXPECT_EQ(d->edtVyska->Text(), "12,50");
    EXPECT_EQ(d->edtInvCislo->Text(), "INV-012345");
    EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
    EXPECT_EQ(d->memComment->Text(), "u školy");
    EXPECT_EQ(d->edtCreationUserName->Text(), "7");
    EXPECT_EQ(d->lblStav->text().toStdString(), "Zdravotní stav :");
    EXPECT_EQ(d->lblDatumVzniku->text().toStdString(), "Datum výsadby : ");
    Retype(d->edtVyska, "14");
    Retype(d->edtPrumerKoruny, "0");
    Shot(d, "mask_tree_edit");
    Click(d->OKBtn);
  }));
  r = Stored(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Dbl("Vyska"), 14);
  EXPECT_EQ(r->Int("Typ"), 2);
  EXPECT_EQ(r->Int("Taxon"), 12);
  EXPECT_EQ(r->Text("Comment"), "u školy");
  EXPECT_EQ(r->Dbl("CreationTime"), created);
  EXPECT_EQ(dynamic_cast<IGrfPoint*>(tree.get())->GetParameter("Polomer"), "0");

  // Cancelled: nothing is written.
  EXPECT_FALSE(Run(matEdit, tree, TCarryRec{}, [](TTestStromDlg* d) {
    Retype(d->edtVyska, "99");
    Click(d->CancelBtn);
  }));
  EXPECT_EQ(Stored(5)->Dbl("Vyska"), 14);
}

// A mask opens its level's table for its own run and closes it when it goes: no table is left
// for its last holder to release open (which the log reports).
TEST_F(Masks, AMaskClosesTheTableItOpened) {
  Ref<IGrfObject> tree = Tree(8);
  testkit::LogCapture log;
  ASSERT_TRUE(Run(matCreate, tree, TCarryRec{}, [](TTestStromDlg* d) {
    Retype(d->edtVyska, "3");
    Click(d->OKBtn);
  }));
  ASSERT_TRUE(Run(matEdit, tree, TCarryRec{}, [](TTestStromDlg* d) {
    Retype(d->edtVyska, "4");
    Click(d->OKBtn);
  }));
  Run(matShow, tree, TCarryRec{}, [](TTestStromDlg* d) { Click(d->CancelBtn); });
  EXPECT_FALSE(log.Has("Uvolnění neuzavřené tabulky")) << log.Text();
  std::unique_ptr<TRec> r = Stored(8);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Dbl("Vyska"), 4);
}

// Esc (and the window's close button) asks the save question once something was typed: "Zrušit"
// goes back to the mask, "Ne" drops the values, "Ano" stores them as OK does; an untouched mask
// closes at once.
TEST_F(Masks, EscAsksBeforeDroppingTypedValues) {
  const std::string question = "S: Záznam byl změněn. Uložit provedené změny?";
  Ref<IGrfObject> tree = Tree(9);
  std::vector<std::string> messages;
  // Untouched: no question.
  EXPECT_FALSE(Run(matCreate, tree, TCarryRec{}, [](TTestStromDlg* d) {
    QApplication::processEvents();
    Key(d, Qt::Key_Escape);
  }, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_FALSE(Stored(9));
  // Typed, Esc: "Zrušit" keeps the mask open with the value, then "Ne" drops it.
  EXPECT_FALSE(Run(matCreate, tree, TCarryRec{}, [&](TTestStromDlg* d) {
    QApplication::processEvents();
    Retype(d->edtVyska, "7");
    d->SaveAnswers = "ZN";
    Key(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edtVyska->Text(), "7");
    Key(d, Qt::Key_Escape);
  }, &messages));
  EXPECT_EQ(messages, (std::vector<std::string>{question, question}));
  EXPECT_FALSE(Stored(9));
  // "Ano" stores what was typed.
  EXPECT_TRUE(Run(matCreate, tree, TCarryRec{}, [&](TTestStromDlg* d) {
    QApplication::processEvents();
    Retype(d->edtVyska, "8");
    d->SaveAnswers = "A";
    Key(d, Qt::Key_Escape);
  }, &messages));
  std::unique_ptr<TRec> r = Stored(9);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Dbl("Vyska"), 8);
  // "Návrat" stays the user's own choice to drop the values.
  EXPECT_FALSE(Run(matEdit, tree, TCarryRec{}, [&](TTestStromDlg* d) {
    QApplication::processEvents();
    Retype(d->edtVyska, "9");
    Click(d->CancelBtn);
  }, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(Stored(9)->Dbl("Vyska"), 8);
}

TEST_F(Masks, ViewShowsEverythingReadOnlyAndWritesNothing) {
  Ref<IGrfObject> tree = Tree(3);
  Store(3, [](std::uint8_t* R) {
    KorviSetRecInt32(R, 30, "Typ", 6);
    KorviSetRecDouble(R, 30, "Vyska", 8);
    SetText(R, "InvCislo", "S-3");
  });
  TStromDlg::Clipboard().Copied = true;
  std::vector<std::string> messages;
  EXPECT_FALSE(Run(matShow, tree, TCarryRec{}, [](TTestStromDlg* d) {
    EXPECT_EQ(d->windowTitle().toStdString(), "Solitérní strom - prohlížení PARK (gr.č.: 3)");
    EXPECT_TRUE(d->OKBtn->isHidden());
    EXPECT_EQ(d->CancelBtn->text().toStdString(), "Zavřít");
    for (const TOwnItem& i : OwnItems()) EXPECT_TRUE(IsReadOnly(i.Control(d))) << i.Item;
    for (TCodePair* p : {&d->Typ, &d->Doporuceno, &d->Spravce, &d->Stav, &d->Kontakt})
      EXPECT_TRUE(p->Num->ReadOnly()) << p->Item;
    EXPECT_TRUE(d->memComment->ReadOnly());
    EXPECT_TRUE(d->DeleteTaxonBtn->isHidden());
    EXPECT_TRUE(d->cbTaxonBtn->isHidden());
    EXPECT_FALSE(d->PasteBtn->isEnabled());  // even with something copied
    EXPECT_TRUE(d->sbtClip->isHidden());
    EXPECT_FALSE(d->sbtLoadClip->isHidden());
    EXPECT_EQ(d->Typ.Box->currentText().toStdString(), "šestý");
    EXPECT_EQ(d->edtInvCislo->Text(), "S-3");
    // The pages in their order; the maintenance page stays hidden.
    const char* pages[] = {"Hlavní", "Další", "Konflikty", "Provozní", "Poznámka", "Historie", "Údržba"};
    ASSERT_EQ(d->pgcData->count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d->pgcData->tabText(i).toStdString(), pages[i]);
    EXPECT_FALSE(d->pgcData->isTabVisible(6));
    Shot(d, "mask_tree_view");
    d->pgcData->setCurrentIndex(1);
    Shot(d, "mask_tree_view_dalsi");
    d->pgcData->setCurrentIndex(3);
    Shot(d, "mask_tree_view_provozni");
    Click(d->CancelBtn);
  }));
  EXPECT_EQ(Stored(3)->Dbl("Vyska"), 8);
  // A tree without a record: the warning, and the object's application data stays.
  Ref<IGrfObject> bare = Tree(4);
  bare->SetAppData("StreetNumber", "1");
  EXPECT_FALSE(Run(matShow, bare, TCarryRec{}, nullptr, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{"W: Databáze pro prvek 30:4 nenalezena"});
  EXPECT_EQ(bare->GetAppData("StreetNumber"), "1");
}

TEST_F(Masks, FieldRightsDecideWhatMayBeEdited) {
  Ref<IGrfObject> tree = Tree(2);
  Store(2, [](std::uint8_t*) {});
  for (const TOwnItem& item : OwnItems()) {
    SCOPED_TRACE(item.Item);
    Env->Rights.clear();
    Env->Rights[std::string("AppDb\\30\\") + item.Item] = false;
    ASSERT_FALSE(Run(matEdit, tree, TCarryRec{}, [&](TTestStromDlg* d) {
      for (const TOwnItem& other : OwnItems())
        EXPECT_EQ(IsReadOnly(other.Control(d)), std::string(other.Item) == item.Item) << other.Item;
      Click(d->CancelBtn);
    }));
  }
  // The framework's items, the taxon picker, the clipboard and the common items.
  Env->Rights = {{"AppDb\\30\\Taxon", false}, {"AppDb\\30\\Comment", false}, {"AppDb\\30\\Stav", false},
                 {"AppDb\\30\\Defekty", false}, {"AppDb\\30\\Clipboard", false}, {"AppDb\\30\\ApplClib", false},
                 {"AppDb\\30\\Oblast", false}};
  ASSERT_FALSE(Run(matEdit, tree, TCarryRec{}, [&](TTestStromDlg* d) {
    EXPECT_TRUE(d->cbTaxonBtn->isHidden());
    EXPECT_TRUE(d->DeleteTaxonBtn->isHidden());
    EXPECT_TRUE(d->memComment->ReadOnly());
    EXPECT_TRUE(d->Stav.Box->ReadOnly());
    EXPECT_TRUE(d->Stav.Num->ReadOnly());
    EXPECT_FALSE(d->Spravce.Box->ReadOnly());
    EXPECT_TRUE(d->cdsDefekty->ReadOnly());
    EXPECT_FALSE(d->cdsRusty->ReadOnly());
    EXPECT_FALSE(d->CopyBtn->isEnabled());
    EXPECT_FALSE(d->PasteBtn->isEnabled());
    EXPECT_TRUE(d->sbtClip->isHidden());
    EXPECT_TRUE(d->sbtLoadClip->isHidden());
    EXPECT_TRUE(d->DeleteOblastBtn->isHidden());
    Click(d->CancelBtn);
  }));
}

TEST_F(Masks, CodePairsFollowEachOther) {
  Ref<IGrfObject> tree = Tree(6);
  Store(6, [](std::uint8_t* R) { KorviSetRecInt32(R, 30, "Typ", 1); });
  struct TCase {
    const char* Typed;
    std::int64_t WhileTyping;  // the box's code after typing
    const char* AfterLeaving;  // the twin's text after leaving it
  } cases[] = {
      {"7", 1, "1"},    // no code 7: the box keeps its code, the twin shows it again
      {"6,5", 6, "6"},  // halves to the even neighbour
      {"7.5", 8, "8"},
      {"2", 2, "2"},
      {"abc", 1, "1"},
  };
  ASSERT_TRUE(Run(matEdit, tree, TCarryRec{}, [&](TTestStromDlg* d) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Typed);
      d->Typ.Box->SetCode(1);
      Retype(d->Typ.Num, c.Typed);
      EXPECT_EQ(d->Typ.Box->Code(), c.WhileTyping);
      Leave(d->Typ.Num);
      EXPECT_EQ(d->Typ.Num->Text(), c.AfterLeaving);
    }
    // A choice in the box sets its twin; the same for a pair of the framework.
    Pick(d->Typ.Box, "osmý");
    EXPECT_EQ(d->Typ.Num->Text(), "8");
    Pick(d->Spravce.Box, "Kraj");
    EXPECT_EQ(d->Spravce.Num->Text(), "9");
    // The twin alone decides nothing: a number typed last and not taken leaves the box's code.
    Retype(d->Typ.Num, "7");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(Stored(6)->Int("Typ"), 8);
  EXPECT_EQ(Stored(6)->Int("Spravce"), 9);
}

TEST_F(Masks, CopyAndPasteCarryTheTreeButNotItsInventoryNumber) {
  Ref<IGrfObject> first = Tree(10);
  Ref<IGrfObject> second = Tree(11);
  Store(10, [](std::uint8_t* R) {
    KorviSetRecInt32(R, 30, "Typ", 2);
    KorviSetRecInt32(R, 30, "Vitalita", 2);
    KorviSetRecInt32(R, 30, "Taxon", 12);
    KorviSetRecDouble(R, 30, "Vyska", 9.5);
    KorviSetRecDouble(R, 30, "ObvodKmene", 88);
    KorviSetRecInt32(R, 30, "Stav", 1);
    KorviSetRecInt32(R, 30, "Spravce", 3);
    SetText(R, "InvCislo", "A-1");
  });
  Store(11, [](std::uint8_t* R) { SetText(R, "InvCislo", "B-2"); });
  ASSERT_FALSE(Run(matEdit, first, TCarryRec{}, [](TTestStromDlg* d) {
    EXPECT_FALSE(d->PasteBtn->isEnabled());
    Click(d->CopyBtn);
    EXPECT_TRUE(d->PasteBtn->isEnabled());
    Click(d->CancelBtn);
  }));
  // Another tree: Paste is offered and fills what was copied, but only where the user may edit.
  Env->Rights["AppDb\\30\\ObvodKmene"] = false;
  ASSERT_TRUE(Run(matEdit, second, TCarryRec{}, [](TTestStromDlg* d) {
    EXPECT_TRUE(d->PasteBtn->isEnabled());
    Click(d->PasteBtn);
    EXPECT_EQ(d->Typ.Num->Text(), "2");
    EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
    EXPECT_EQ(d->edtInvCislo->Text(), "B-2");
    Click(d->OKBtn);
  }));
  std::unique_ptr<TRec> r = Stored(11);
  EXPECT_EQ(r->Int("Typ"), 2);
  EXPECT_EQ(r->Int("Vitalita"), 2);
  EXPECT_EQ(r->Int("Taxon"), 12);
  EXPECT_EQ(r->Dbl("Vyska"), 9.5);
  EXPECT_EQ(r->Int("Stav"), 1);
  EXPECT_EQ(r->Dbl("ObvodKmene"), 0);   // withheld
  EXPECT_EQ(r->Int("Spravce"), 0);      // the administration is never copied
  EXPECT_EQ(r->Text("InvCislo"), "B-2");
}

TEST_F(Masks, CarryWritesTheCarriedValuesWithoutTheDialog) {
  Ref<IGrfObject> tree = Tree(20);
  Store(20, [](std::uint8_t* R) {
    SetText(R, "Comment", "poznámka");
    KorviSetRecDouble(R, 30, "UpdateTime", 100);
    KorviSetRecInt32(R, 30, "Spravce", 1);
    KorviSetRecInt32(R, 30, "Oblast", 0);
  });
  TCarryRec carry;
  carry.Cadaster = 9;
  carry.District = 8;
  carry.Oblast = 4;
  carry.Spravce = 5;  // administration is carried only into new records
  carry.LapInfo.StreetNumber = 33;
  EXPECT_TRUE(Run(matCarry, tree, carry, nullptr));
  std::unique_ptr<TRec> r = Stored(20);
  EXPECT_EQ(r->Int("Cadaster"), 9);
  EXPECT_EQ(r->Int("District"), 8);
  EXPECT_EQ(r->Int("Oblast"), 4);  // a geometry edit carries the area the object lies in now
  EXPECT_EQ(r->Int("Spravce"), 1);
  EXPECT_EQ(r->Int("Street"), 33);
  EXPECT_EQ(r->Text("Comment"), "poznámka");
  EXPECT_EQ(r->Dbl("UpdateTime"), 100);
  // A carry of no area keeps the stored one; moved out of every area, the area is cleared.
  carry.Oblast = 0;
  EXPECT_TRUE(Run(matCarry, tree, carry, nullptr));
  EXPECT_EQ(Stored(20)->Int("Oblast"), 4);
  carry.Oblast = KorviCarryNoOblast;
  EXPECT_TRUE(Run(matCarry, tree, carry, nullptr));
  EXPECT_EQ(Stored(20)->Int("Oblast"), 0);
  // The carry of an existing record, and of none.
  TStromDlg dlg(App.get());
  TCarryRec out;
  dlg.Carry(TGrfIdt::Make(1, 30, 0, 20), out);
  EXPECT_EQ(out.Cadaster, 9);
  EXPECT_EQ(out.LapInfo.StreetNumber, 33);
  TStromDlg none(App.get());
  none.Carry(TGrfIdt::Make(1, 30, 0, 99), out);
  EXPECT_EQ(out.Cadaster, 0);
  // A missing record is made only when the user agrees.
  Ref<IGrfObject> bare = Tree(21);
  std::vector<std::string> messages;
  QuestionAnswer = false;
  EXPECT_FALSE(Run(matCarry, bare, carry, nullptr, &messages));
  EXPECT_FALSE(Stored(21));
  EXPECT_EQ(messages, std::vector<std::string>{"Q: Datový záznam nenalezen, založit nový?"});
  QuestionAnswer = true;
  EXPECT_TRUE(Run(matCarry, bare, carry, nullptr, &messages));
  r = Stored(21);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Int("Cadaster"), 9);
  EXPECT_EQ(r->Int("Street"), 33);
  EXPECT_EQ(r->Int("District"), 0);  // the district comes with new records and carried ones, not repaired ones
}

TEST_F(Masks, CarriedValuesByMode) {
  // What the mask shows of a carry: the area only for a new record or an edited one without an
  // area, the administration only for a new record, the district for a new record.
  struct TCase {
    const char* Title;
    TMaskActionType Action;
    std::int32_t StoredOblast;  // -1: no record yet
    std::string Oblast, Spravce, District;
  } cases[] = {
      {"create", matCreate, -1, "4", "5", "66"},
      {"edit without an area", matEdit, 0, "4", "1", ""},
      {"edit with an area", matEdit, 2, "2", "1", ""},
  };
  std::int32_t number = 40;
  TMaskDlg::DistrictName = [](std::int32_t D) { return D == 66 ? std::string("Střed") : std::string(); };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    Ref<IGrfObject> tree = Tree(++number);
    if (c.StoredOblast >= 0)
      Store(number, [&](std::uint8_t* R) {
        KorviSetRecInt32(R, 30, "Oblast", c.StoredOblast);
        KorviSetRecInt32(R, 30, "Spravce", 1);
      });
    TCarryRec carry;
    carry.Oblast = 4;
    carry.Spravce = 5;
    carry.District = 66;
    EXPECT_FALSE(Run(c.Action, tree, carry, [&](TTestStromDlg* d) {
      EXPECT_EQ(d->edtOblast->Text(), c.Oblast);
      EXPECT_EQ(d->Spravce.Num->Text(), c.Spravce);
      EXPECT_EQ(d->edtDistrict->Text(), c.District.empty() ? "" : "Střed");
      Click(d->CancelBtn);
    }));
  }
  TMaskDlg::DistrictName = nullptr;
}

TEST_F(Masks, TaxonLink) {
  Ref<IGrfObject> tree = Tree(50);
  Store(50, [](std::uint8_t* R) { KorviSetRecInt32(R, 30, "Taxon", 777); });
  ASSERT_TRUE(Run(matEdit, tree, TCarryRec{}, [](TTestStromDlg* d) {
    // A number the catalogue does not hold: no name, no buttons, and the number stays.
    EXPECT_EQ(d->cbTaxon->Text(), "");
    EXPECT_EQ(d->edtTaxon->Text(), "777");
    EXPECT_FALSE(d->InfoTaxonBtn->isEnabled());
    EXPECT_FALSE(d->DeleteTaxonBtn->isEnabled());
    Click(d->OKBtn);
  }));
  EXPECT_EQ(Stored(50)->Int("Taxon"), 777);
  Taxa->Chosen = 12;
  ASSERT_TRUE(Run(matEdit, tree, TCarryRec{}, [](TTestStromDlg* d) {
    Click(d->cbTaxonBtn);
    EXPECT_EQ(d->edtTaxon->Text(), "12");
    EXPECT_TRUE(d->DeleteTaxonBtn->isEnabled());
    Click(d->DeleteTaxonBtn);
    EXPECT_EQ(d->edtTaxon->Text(), "0");
    EXPECT_EQ(d->cbTaxon->Text(), "nezadáno");
    Click(d->OKBtn);
  }));
  EXPECT_EQ(Stored(50)->Int("Taxon"), 0);
}

// --- common items -----------------------------------------------------------------------------

TEST_F(Masks, CommonItemsStoredFromOneMaskFillAnother) {
  if (!TfrmAplClib::Exists()) {
    EXPECT_FALSE(TfrmAplClib::ApplClibFilled(30));
  }
  Ref<IGrfObject> first = Tree(30);
  Store(30, [](std::uint8_t* R) {
    KorviSetRecInt32(R, 30, "Spravce", 9);
    KorviSetRecInt32(R, 30, "Stav", 2);
    KorviSetRecDouble(R, 30, "DatumKontroly", EncodeDate(2024, 5, 1));
    SetText(R, "Comment", "společná");
  });
  ASSERT_FALSE(Run(matShow, first, TCarryRec{}, [](TTestStromDlg* d) {
    Click(d->sbtLoadClip);
    Click(d->CancelBtn);
  }));
  EXPECT_TRUE(TfrmAplClib::ApplClibFilled(30));
  EXPECT_EQ(TfrmAplClib::Instance()->Items().Spravce, 9);
  EXPECT_EQ(TfrmAplClib::Instance()->Items().Udrzovatel, 0);  // not given: 0

  // A new tree opens the common items at once; confirmed, they fill the mask where it may edit.
  Env->Rights["AppDb\\30\\Stav"] = false;
  Ref<IGrfObject> second = Tree(31);
  bool filled = false;
  int ticks = 0;
  WhenShown<TfrmAplClib>([&](TfrmAplClib* f) {
    EXPECT_EQ(f->cisSpravce->Code(), 9);
    filled = true;
    Click(f->OKBtn);
  });
  ASSERT_TRUE(Run(
      matCreate, second, TCarryRec{},
      [&](TTestStromDlg* d) {
    EXPECT_EQ(d->Spravce.Box->Code(), 9);
    EXPECT_EQ(d->Spravce.Num->Text(), "9");
    EXPECT_EQ(d->Stav.Box->Code(), 0);
    EXPECT_EQ(d->dtDatumKontroly->Date(), EncodeDate(2024, 5, 1));
    EXPECT_EQ(d->memComment->Text(), "společná");
    Click(d->OKBtn);
      },
      // Not in the pass of the timers that closed the common-items dialog: its loop ends first.
      nullptr, [&] { return filled && ++ticks > 1; }));
  EXPECT_TRUE(filled);
  std::unique_ptr<TRec> r = Stored(31);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Int("Spravce"), 9);
  EXPECT_EQ(r->Int("Stav"), 0);
}

TEST_F(Masks, CommonItemsDialog) {
  // An empty confirmation says so and stays open; a note alone is enough.
  TfrmAplClib::FillApplClib(tApplClibRec{}, 80);
  tApplClibRec got;
  WhenShown<TfrmAplClib>([](TfrmAplClib* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), "Doplnění společných datových položek");
    EXPECT_EQ(f->cisStav->CodeBookName(), "ZDRAVSTAV");
    Click(f->OKBtn);
    EXPECT_TRUE(f->isVisible());
    Retype(f->memPoznamka, "  jen poznámka ");
    Shot(f, "mask_common_items");
    Click(f->OKBtn);
  });
  ASSERT_TRUE(TfrmAplClib::Execute(got, 30));
  EXPECT_EQ(got.Poznamka, "jen poznámka");
  EXPECT_EQ(got.Spravce, 0);
  // The state's code book follows the level of each show.
  WhenShown<TfrmAplClib>([](TfrmAplClib* f) {
    EXPECT_EQ(f->cisStav->CodeBookName(), "STAV");
    Click(f->CancelBtn);
  });
  EXPECT_FALSE(TfrmAplClib::Execute(got, 111));
  WhenShown<TfrmAplClib>([](TfrmAplClib* f) {
    EXPECT_EQ(f->cisStav->CodeBookName(), "ZDRAVSTAV");
    Click(f->CancelBtn);
  });
  EXPECT_FALSE(TfrmAplClib::Execute(got, 142));
}

// --- the slope mask ----------------------------------------------------------------------------

class TTestSvazitostDlg : public TSvazitostDlg {
public:
  using TSvazitostDlg::TSvazitostDlg;
  std::vector<std::string> Messages;

protected:
  void Warning(const std::string& Text) override { Messages.push_back("W: " + Text); }
  void Error(const std::string& Text) override { Messages.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Messages.push_back("Q: " + Text);
    return true;
  }
};

class SlopeMask : public Masks {
protected:
  void SetUp() override {
    Masks::SetUp();
    TSvazitostDlg::Clipboard() = TSvazitostClip{};
  }
  static Ref<IGrfObject> Slope(std::int32_t Number) {
    auto a = MakeRef<tObjArea>();
    a->SetIdt(TGrfIdt::Make(3, 20, 0, Number));
    return a;
  }
  bool RunSlope(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry,
                std::function<void(TTestSvazitostDlg*)> Work, std::vector<std::string>* Messages = nullptr) {
    TTestSvazitostDlg dlg(App.get());
    if (Work) WhenShown<TTestSvazitostDlg>(Work);
    const bool r = dlg.Execute(Action, Obj, Carry);
    if (Messages) *Messages = dlg.Messages;
    return r;
  }
  // The stored class and cadastral area of a slope; -1 when it has no record.
  std::pair<std::int32_t, std::int32_t> Stored20(std::int32_t Number) {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(20, true, true);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(20)->Rec.RecordSize), 0);
    if (!db || !db->Read(TGrfIdt::Make(3, 20, 0, Number), buf.data(), true)) return {-1, -1};
    const std::pair<std::int32_t, std::int32_t> r{KorviRecInt32(buf.data(), 20, "Sklon"),
                                                  KorviRecInt32(buf.data(), 20, "Cadaster")};
    db->RecordNull(buf.data());
    return r;
  }
};

TEST_F(SlopeMask, AClassIsRequiredAndStaysOnTheObject) {
  Ref<IGrfObject> slope = Slope(1);
  slope->SetAppData("Jiné", "x");
  TCarryRec carry;
  carry.Cadaster = 12;
  std::vector<std::string> messages;
  ASSERT_TRUE(RunSlope(matCreate, slope, carry, [&](TTestSvazitostDlg* d) {
    EXPECT_EQ(d->windowTitle().toStdString().rfind("Svažitost", 0), 0u);
    EXPECT_TRUE(d->sbtClip->isHidden());
    // No class: refused, the dialog stays.
    Click(d->OKBtn);
    EXPECT_TRUE(d->isVisible());
    Pick(d->Sklon.Box, "svah 1:2 - 1:1");
    EXPECT_EQ(d->Sklon.Num->Text(), "3");
    Click(d->OKBtn);
  }, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{"W: Sklon musí být zadán !"});
  EXPECT_EQ(Stored20(1), (std::pair<std::int32_t, std::int32_t>{3, 12}));
  // The class is the object's only application data; its style key names it; no label.
  EXPECT_EQ(slope->GetAppData("Sklon"), "3");
  EXPECT_EQ(slope->GetAppData("Jiné"), "");
  std::string style = "x", label = "x";
  TSvazitostRun run;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(20)->Rec.RecordSize), 0);
  KorviSetRecInt32(rec.data(), 20, "Sklon", 3);
  run.StyleFromDb(0, rec.data(), style);
  run.LabelFromDb(1, rec.data(), label);
  EXPECT_EQ(style, "20\\3");
  EXPECT_EQ(label, "");
  style = "jiné";
  run.StyleFromDb(2, rec.data(), style);
  EXPECT_EQ(style, "jiné");
  // The area computation's carry reads the class.
  TSvazitostDlg dlg(App.get());
  TCarryRec out;
  dlg.Carry(TGrfIdt::Make(3, 20, 0, 1), out);
  EXPECT_EQ(out.Druh, 3);
}

TEST_F(SlopeMask, ViewAndCarryLeaveTheClassOnTheObject) {
  Ref<IGrfObject> slope = Slope(2);
  ASSERT_TRUE(RunSlope(matCreate, slope, TCarryRec{}, [&](TTestSvazitostDlg* d) {
    Pick(d->Sklon.Box, "rovina");
    Click(d->OKBtn);
  }));
  slope->AppDataClear();
  // Viewing writes nothing but leaves the class.
  RunSlope(matShow, slope, TCarryRec{}, [&](TTestSvazitostDlg* d) {
    EXPECT_TRUE(d->Sklon.Box->ReadOnly());
    EXPECT_FALSE(d->PasteBtn->isEnabled());
    Click(d->CancelBtn);
  });
  EXPECT_EQ(slope->GetAppData("Sklon"), "1");
  // A silent update takes the cadastral area of the carry into the existing record.
  TCarryRec carry;
  carry.Cadaster = 44;
  EXPECT_TRUE(RunSlope(matCarry, slope, carry, nullptr));
  EXPECT_EQ(Stored20(2), (std::pair<std::int32_t, std::int32_t>{1, 44}));
}

TEST_F(SlopeMask, CopyAndPasteCarryTheClass) {
  Ref<IGrfObject> a = Slope(3), b = Slope(4);
  ASSERT_TRUE(RunSlope(matCreate, a, TCarryRec{}, [&](TTestSvazitostDlg* d) {
    EXPECT_FALSE(d->PasteBtn->isEnabled());
    Pick(d->Sklon.Box, "svah 1:2 - 1:1");
    Click(d->CopyBtn);
    EXPECT_TRUE(d->PasteBtn->isEnabled());
    Click(d->OKBtn);
  }));
  ASSERT_TRUE(RunSlope(matCreate, b, TCarryRec{}, [&](TTestSvazitostDlg* d) {
    EXPECT_TRUE(d->PasteBtn->isEnabled());
    Click(d->PasteBtn);
    EXPECT_EQ(d->Sklon.Box->Code(), 3);
    Click(d->OKBtn);
  }));
  EXPECT_EQ(Stored20(4).first, 3);
  auto rec = MakeRef<TRightsRecorder>();
  TSvazitostRun run;
  run.Rights = Ref<IRightsReg>(rec);
  run.RegisterRights();
  std::vector<std::string> keys;
  for (const auto& [k, c] : rec->Rights) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"AppDb\\20\\Comment", "AppDb\\20\\ApplClib", "AppDb\\20\\Clipboard",
                                            "AppDb\\20\\Sklon"}));
}

}  // namespace korvi::masktest
