// Contract types, errors and the common routines of the database access layer.

#include <gtest/gtest.h>

#include "dbaccess/JIV.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

using namespace korvi;

TEST(JivContract, RecordSizesFollowTheLayoutRule) {
  const TjivFields fields = MakeJivFields({
      TjivField::Make("Name", "", jivUniString, 40, fmData, "Název"),
      TjivField::Make("Kind", "", jivByte, 0, fmData, ""),
      TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
      TjivField::Make("Value", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Calc", "", jivUniString, 0, fmCalculated, ""),
  });
  EXPECT_EQ(JivFieldsDataSize(fields), JivRefSize + 1 + 2 + 8);
  const TjivFieldsInfo info = JivResolveFields(fields);
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[1].LogOffset, JivRefSize);
  EXPECT_EQ(info[2].LogOffset, JivRefSize + 1);
  EXPECT_EQ(info[3].LogOffset, JivRefSize + 3);
  EXPECT_EQ(info[4].LogSize, 0);
  EXPECT_EQ(info[4].LogIndex, -1);

  struct TCase {
    TjivFieldType Type;
    std::uint16_t DataSize;
    int Size;
  } cases[] = {{jivAnsiChar, 0, 2}, {jivUniChar, 0, 2},   {jivExtended, 0, 10}, {jivByteArray, 16, 16},
               {jivAutoInc, 0, 4},  {jivBoolean, 0, 1},   {jivInt64, 0, 8},     {jivDateTime, 0, 8},
               {jivBlob, 0, 4},     {jivPicture, 0, 4},   {jivAnsiText, 0, 4},  {jivUnused2, 0, 0},
               {jivUnused3, 0, 4},  {jivUnknown, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(JivFieldDataSize(TjivField::Make("F", "", c.Type, c.DataSize, fmData, "")), c.Size)
        << JivFieldTypeEnumName(c.Type);
}

TEST(JivContract, TypeNamesAndCaptions) {
  EXPECT_STREQ(JivFieldTypeEnumName(jivInt32), "jivInt32");
  EXPECT_EQ(JivFieldTypeName(TjivField::Make("A", "", jivAnsiText, 0, fmData, "")), "jivAnsiText");
  EXPECT_STREQ(JivFieldTypeNames[jivUniString], "unistring");
  EXPECT_STREQ(JivFieldTypeCaptions[jivDateTime], "datum a čas");
  EXPECT_STREQ(JivFileTypeCaptions[ftUndetermined], "Neurčený typ souboru");
  EXPECT_STREQ(JivFileTypeCaptions[ftConfig], "Konfigurační soubor mapy");
  EXPECT_STREQ(JivFileTypeCaptions[ftTemp], "Dočasné soubory");
  EXPECT_STREQ(JivFileTypeCaptions[ftLock], "Zámky grafického souboru");
  EXPECT_STREQ(JivFileTypeCaptions[ftCutOut], "Mapový výřez");
  EXPECT_EQ(static_cast<int>(ftCutOut), 82);
  EXPECT_STREQ(JivSessionTypeNames[stVizer4], "Talvoka4");
  EXPECT_STREQ(JivSessionDriverDlls[stSqLite], "jiv_lite");
  EXPECT_EQ(JivConnectionMaxRAM[ctLocalCOM], 300);
}

TEST(JivContract, FullNamesKeepAngleBrackets) {
  const TJivFullName plain = TJivFullName::Make("db", "Ulice", "pw");
  EXPECT_EQ((plain + "_2").TableName, "Ulice_2");
  EXPECT_EQ((plain + "_2").Password, "pw");
  const TJivFullName tmp = TJivFullName::Make("db", "<Tmp>", "");
  EXPECT_EQ((tmp + "_2").TableName, "<Tmp_2>");
  EXPECT_EQ(("x_" + tmp).TableName, "<x_Tmp>");
  EXPECT_EQ(TJivFullName::Make("db", "Ulice_2_old", "").ExcludeSuffix().TableName, "Ulice");
  EXPECT_EQ(TJivFullName::Make("db", "<Tmp_2>", "").ExcludeSuffix().TableName, "<Tmp>");
  EXPECT_EQ(TJivFullName::Make("db", "Ulice", "").ExcludeSuffix().TableName, "Ulice");
  EXPECT_EQ(TJivFullName::Make("db", "<Tmp_2>", "").ChangeSuffix("_9").TableName, "<Tmp_9>");
  EXPECT_EQ(StripAngleBrackets("<Tmp>"), "Tmp");
  EXPECT_EQ(StripAngleBrackets("<Tmp"), "<Tmp");

  const TJivFullName parsed = ParseJivFullName("Mapa->Ulice");
  EXPECT_EQ(parsed.DatabaseName, "Mapa");
  EXPECT_EQ(parsed.TableName, "Ulice");
  EXPECT_EQ(parsed.Password, "");
  EXPECT_EQ(parsed.AsString(), "Mapa->Ulice");
  EXPECT_EQ(ParseJivFullName("Ulice").DatabaseName, "");
  EXPECT_EQ(ParseJivFullName("Ulice").TableName, "Ulice");
}

TEST(JivErrors, TextsAndConversions) {
  EXPECT_EQ(JivErrorText(TJivError::Make(jivTblUnknown, 10024, "soubor")),
            "tabulka neexistuje (10024: soubor)");
  EXPECT_EQ(JivErrorText(TJivError::Make(jivTblUnknown, 10024, "")), "tabulka neexistuje (10024)");
  EXPECT_EQ(JivErrorText(TJivError::Make(jivTblUnknown, 0, "soubor")), "tabulka neexistuje (soubor)");
  EXPECT_EQ(JivErrorText(TJivError(jivTblUnknown)), "tabulka neexistuje");
  EXPECT_EQ(JivErrorText(EmptyJivError), "bez chyby");
  EXPECT_EQ(TJivError(jivSqlCannotExec).ToString(), "chyba při vykonávání dotazu");

  // Errors compare by number alone.
  EXPECT_TRUE(TJivError::Make(jivTblEof, 42, "engine") == TJivError(jivTblEof));
  EXPECT_FALSE(TJivError(jivTblEof) == TJivError(jivTblBof));

  EXPECT_EQ(RaiseJivError(jivNone, 5, "x"), jivNone);
  try {
    RaiseJivError(jivTblCreate, 7, "detail");
    FAIL() << "no exception";
  } catch (const EjivException& e) {
    EXPECT_EQ(e.Error().Number, jivTblCreate);
    EXPECT_EQ(e.Error().DbResult, 7);
    EXPECT_EQ(std::string(e.what()), "nelze založit tabulku (7: detail)");
    EXPECT_EQ(ExceptionToJivError(e).Info, "detail");
  }
  EXPECT_NO_THROW(CheckJivError(EmptyJivError));
  EXPECT_THROW(CheckJivError(TJivError(jivError)), EjivException);
  const TJivError general = ExceptionToJivError(Exception("něco se stalo"));
  EXPECT_EQ(general.Number, jivError);
  EXPECT_EQ(general.Info, "");
}

TEST(JivRoutines, SqlTextsDoubleTheirQuotes) {
  EXPECT_EQ(SqlQuotedList({"a", "", "b"}), "'a','','b'");
  EXPECT_EQ(SqlQuotedList({}), "");
  // Outside text cannot end the literal early.
  EXPECT_EQ(SqlQuotedList({"O'Brien", "x'); DROP TABLE t; --"}),
            "'O''Brien','x''); DROP TABLE t; --'");
  EXPECT_EQ(SqlQuotedName("ta\"ble"), "\"ta\"\"ble\"");

  const TjivFields fields = MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, ""),
                                           TjivField::Make("B", "", jivInt32, 0, fmCalculated, ""),
                                           TjivField::Make("C", "", jivInt32, 0, fmData, "")});
  EXPECT_EQ(SqlFieldList(fields, "S"), "S.A, S.C");
  const TjivFields odd = MakeJivFields({TjivField::Make("x\" y", "", jivInt32, 0, fmData, "")});
  EXPECT_EQ(SqlFieldList(odd, "S"), "S.\"x\"\" y\"");

  const TDateTime dt = EncodeDateTime(2024, 3, 5, 8, 7, 6, 0);
  EXPECT_EQ(SqlDateLiteral(dt), "DATE '2024-03-05'");
  EXPECT_EQ(SqlTimeLiteral(dt), "TIME '08:07:06'");
  EXPECT_EQ(SqlTimestampLiteral(dt), "TIMESTAMP '2024-03-05 08:07:06'");
}

TEST(JivRoutines, NameConversions) {
  EXPECT_EQ(JivXmlName("Cislo_Popisne 2"), "cislo-popisne_2");
  EXPECT_EQ(JivXmlName("Číslo"), "__slo");
  EXPECT_EQ(JivXmlName("ŘÍZENÍ"), "__zen_");
  EXPECT_EQ(StrToAsciiName("Čísla ulic/2.xls"), "Cisla ulicx2xxls");
  EXPECT_EQ(StrToAsciiName("Žluťoučký kůň ÁÄÉÍÓÔÖÚÜÝĎĚĹĽŇŔŘŠŤŮ"), "Zlutoucky kun AAEIOOOUUYDELLNRRSTU");
  EXPECT_EQ(StrToAsciiName("a!#$%&()+-[]^_{}~@b"), "a!#$%&()+-[]^_{}~@b");
  EXPECT_EQ(StrToAsciiName("ß€\""), "xxx");
}

TEST(JivRecordBuffers, ReferencesAreCountedAndChecked) {
  const std::size_t base = JivRefLiveCount();
  std::uint8_t a[4] = {}, b[4] = {};
  JivSlotSetText(a, "Příliš žluťoučký");
  EXPECT_EQ(JivRefLiveCount(), base + 1);
  EXPECT_EQ(JivSlotText(a), "Příliš žluťoučký");
  JivSlotAssign(b, a);  // b takes its own count of the same text
  EXPECT_EQ(JivRefLiveCount(), base + 1);
  JivSlotClear(a);
  EXPECT_EQ(JivSlotText(b), "Příliš žluťoučký");
  const TjivRef stale = JivSlotRef(b);
  JivSlotClear(b);
  EXPECT_EQ(JivRefLiveCount(), base);
  // A stale handle (a buffer copied by bytes and released twice) is refused, not freed again.
  EXPECT_FALSE(JivRefIsLive(stale));
  JivRefRelease(stale);
  EXPECT_EQ(JivRefLiveCount(), base);
  EXPECT_EQ(JivRefText(stale), "");
  // The empty text is the zero reference.
  JivSlotSetText(a, "");
  EXPECT_EQ(JivSlotRef(a), 0u);

  // Little-endian on every machine.
  JivSlotSetRef(a, 0x04030201u);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[3], 4);
  JivSlotSetRef(a, 0);

  Ref<IStreamAdapter> s = NewMemoryIStream();
  JivSlotSetStream(a, Ref<IStream>(s));
  EXPECT_EQ(JivSlotStream(a).get(), static_cast<IStream*>(s.get()));
  EXPECT_EQ(JivSlotText(a), "");
  JivSlotClear(a);
  EXPECT_EQ(JivRefLiveCount(), base);
}

// A text set over a slot's text: the slot's own entry takes the new text, but the handle must
// change (buffers are compared byte by byte) and the old one must die; a text another buffer
// also holds must come out untouched, and a stream held by the slot alone is let go.
TEST(JivRecordBuffers, TextSetOverAnotherGetsANewHandle) {
  const std::size_t base = JivRefLiveCount();
  std::uint8_t a[4] = {}, b[4] = {};
  JivSlotSetText(a, "Lípa srdčitá");
  const TjivRef first = JivSlotRef(a);
  JivSlotSetText(a, "Javor mléč, kultivar s dlouhým jménem nad krátký řetězec");
  EXPECT_NE(JivSlotRef(a), first);
  EXPECT_FALSE(JivRefIsLive(first));
  EXPECT_EQ(JivRefText(first), "");
  EXPECT_EQ(JivSlotText(a), "Javor mléč, kultivar s dlouhým jménem nad krátký řetězec");
  EXPECT_EQ(JivRefLiveCount(), base + 1);

  JivSlotAssign(b, a);  // shared: the next text of a may not overwrite b's
  JivSlotSetText(a, "Buk");
  EXPECT_EQ(JivSlotText(a), "Buk");
  EXPECT_EQ(JivSlotText(b), "Javor mléč, kultivar s dlouhým jménem nad krátký řetězec");
  EXPECT_EQ(JivRefLiveCount(), base + 2);

  Ref<IStreamAdapter> s = NewMemoryIStream();
  JivSlotSetStream(b, Ref<IStream>(s));
  const TjivRef stream = JivSlotRef(b);
  JivSlotSetText(b, "Dub");
  EXPECT_EQ(JivSlotText(b), "Dub");
  EXPECT_EQ(JivSlotStream(b), nullptr);
  EXPECT_FALSE(JivRefIsLive(stream));
  EXPECT_EQ(JivRefLiveCount(), base + 2);

  // Set over and over, the generation wraps but a handle never repeats its predecessor.
  for (int i = 0; i < 600; ++i) {
    const TjivRef before = JivSlotRef(a);
    JivSlotSetText(a, i % 2 ? "Jasan" : "Jilm");
    ASSERT_NE(JivSlotRef(a), before);
    ASSERT_NE(JivSlotRef(a) >> 24, 0u);
  }
  JivSlotSetText(a, "");
  EXPECT_EQ(JivSlotRef(a), 0u);
  JivSlotClear(b);
  EXPECT_EQ(JivRefLiveCount(), base);
}

// A batch holds the reference table once for all its slots: what it sets and reads through the
// hold must be what the single calls would give, texts shared with other buffers stay
// untouched, streams over texts and texts over streams trade places, and once the hold ends the
// table serves single calls again with every count in order.
TEST(JivRecordBuffers, AHoldSetsAndReadsManySlotsAsSingleCallsWould) {
  const std::size_t base = JivRefLiveCount();
  constexpr int kSlots = 300;
  std::vector<std::uint8_t> room(4 * kSlots, 0);
  auto slot = [&](int i) { return room.data() + 4 * i; };
  std::uint8_t shared[4] = {}, streamSlot[4] = {};
  JivSlotSetText(slot(0), "Lípa");
  JivSlotAssign(shared, slot(0));
  Ref<IStreamAdapter> s = NewMemoryIStream();
  JivSlotSetStream(streamSlot, Ref<IStream>(s));
  {
    TjivRefHold hold;
    for (int pass = 0; pass < 2; ++pass)  // the second pass sets over the first one's texts
      for (int i = 0; i < kSlots; ++i) hold.SetText(slot(i), Format("Strom č. %d/%d", i, pass));
    EXPECT_EQ(hold.Text(slot(7)), "Strom č. 7/1");
    EXPECT_EQ(hold.Text(shared), "Lípa");
    hold.SetText(slot(1), "");
    EXPECT_EQ(JivSlotRef(slot(1)), 0u);
    hold.SetText(streamSlot, "Dub");  // a text over the slot's stream
    EXPECT_EQ(hold.Text(streamSlot), "Dub");
    EXPECT_FALSE(hold.Stream(streamSlot));
    hold.SetStream(slot(2), Ref<IStream>(s));  // and a stream over a text
    EXPECT_EQ(hold.Stream(slot(2)).get(), static_cast<IStream*>(s.get()));
    EXPECT_EQ(hold.Text(slot(2)), "");
  }
  EXPECT_EQ(JivSlotText(shared), "Lípa");
  EXPECT_EQ(JivSlotText(slot(0)), "Strom č. 0/1");
  EXPECT_EQ(JivSlotText(slot(kSlots - 1)), Format("Strom č. %d/1", kSlots - 1));
  EXPECT_EQ(JivSlotText(streamSlot), "Dub");
  EXPECT_EQ(JivSlotStream(slot(2)).get(), static_cast<IStream*>(s.get()));
  // The shared text, the 298 texts of the slots, the stream and "Dub".
  EXPECT_EQ(JivRefLiveCount(), base + 1 + (kSlots - 2) + 1 + 1);
  for (int i = 0; i < kSlots; ++i) JivSlotClear(slot(i));
  JivSlotClear(shared);
  JivSlotClear(streamSlot);
  EXPECT_EQ(JivRefLiveCount(), base);
}

// A batch's BLOB set over the slot's stream of the last batch: a stream the slot alone holds takes
// the new bytes in place under a new handle (the old one is dead), while a stream someone took
// from the slot, one set by a caller and a text are left as they are and the slot gets a stream
// of its own; the bytes read back whole, an empty run as an empty stream, and nothing is left
// over once the slots are cleared.
TEST(JivRecordBuffers, ABatchsBytesReuseOnlyAStreamNothingElseHolds) {
  const std::size_t base = JivRefLiveCount();
  // Every stream set is positioned at its start; one read again is put back there first.
  auto bytesOf = [](const Ref<IStream>& S, bool Again = false) {
    EXPECT_TRUE(S);
    if (!S) return std::string();
    TIStreamAdapter in(S);
    if (Again) in.SetPosition(0);
    EXPECT_EQ(in.Position(), 0);
    std::string b(static_cast<std::size_t>(in.Size()), '\0');
    if (!b.empty()) in.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    return b;
  };
  std::uint8_t own[4] = {}, taken[4] = {}, callers[4] = {}, text[4] = {};
  const std::string first(3000, 'a'), second = "Lípa srdčitá";
  {
    TjivRefHold hold;
    hold.SetBytes(own, first.data(), first.size());
    hold.SetBytes(taken, first.data(), first.size());
  }
  Ref<IStream> caller = Ref<IStream>(NewMemoryIStream());
  JivSlotSetStream(callers, caller);
  JivSlotSetText(text, "Dub");
  const TjivRef ownBefore = JivSlotRef(own);
  const Ref<IStream> ownStream = JivSlotStream(own);
  const IStream* ownObject = ownStream.get();
  EXPECT_EQ(bytesOf(ownStream), first);
  const Ref<IStream> kept = JivSlotStream(taken);  // someone holds the row's stream
  {
    TjivRefHold hold;
    hold.SetBytes(own, second.data(), second.size());
    hold.SetBytes(taken, second.data(), second.size());
    hold.SetBytes(callers, second.data(), second.size());
    hold.SetBytes(text, nullptr, 0);
  }
  // The first read's stream still held here: not reused, so its bytes stay.
  EXPECT_EQ(bytesOf(ownStream, true), first);
  EXPECT_NE(JivSlotStream(own).get(), ownObject);
  EXPECT_EQ(bytesOf(kept), first);
  EXPECT_EQ(bytesOf(JivSlotStream(taken)), second);
  EXPECT_EQ(bytesOf(caller), "");
  EXPECT_EQ(bytesOf(JivSlotStream(callers)), second);
  EXPECT_EQ(bytesOf(JivSlotStream(text)), "");
  EXPECT_EQ(JivSlotText(text), "");
  // Now nothing but the slot holds it: the next bytes go into the same stream, under a new handle.
  const TjivRef before = JivSlotRef(own);
  const IStream* object = JivSlotStream(own).get();
  {
    TjivRefHold hold;
    hold.SetBytes(own, first.data(), 10);
  }
  EXPECT_NE(JivSlotRef(own), before);
  EXPECT_FALSE(JivRefIsLive(before));
  EXPECT_FALSE(JivRefIsLive(ownBefore));
  EXPECT_EQ(JivSlotStream(own).get(), object);
  EXPECT_EQ(bytesOf(JivSlotStream(own)), first.substr(0, 10));
  for (std::uint8_t* slot : {own, taken, callers, text}) JivSlotClear(slot);
  EXPECT_EQ(JivRefLiveCount(), base);
}

// Records of a batch share one text through the hold: each holds its own count, a text set over
// one of them leaves the others theirs, what a slot held before the share is given back, and once
// every slot is cleared no count is left over.
TEST(JivRecordBuffers, AHoldSharesATextAmongSlotsWithACountEach) {
  const std::size_t base = JivRefLiveCount();
  constexpr int kSlots = 50;
  std::vector<std::uint8_t> room(4 * kSlots, 0);
  auto slot = [&](int i) { return room.data() + 4 * i; };
  std::uint8_t empty[4] = {}, streamSlot[4] = {};
  JivSlotSetText(slot(3), "Jilm");  // its own text before the share
  JivSlotSetStream(streamSlot, Ref<IStream>(NewMemoryIStream()));
  {
    TjivRefHold hold;
    hold.SetText(slot(0), "Zelen");
    for (int i = 1; i < kSlots; ++i) hold.Assign(slot(i), slot(0));
    hold.Assign(slot(0), slot(0));  // onto itself: nothing changes
    hold.Assign(streamSlot, slot(0));  // the stream's last count goes
    EXPECT_EQ(hold.Text(streamSlot), "Zelen");
    hold.SetText(slot(5), "Buk");  // shared: a new entry, the others keep theirs
    EXPECT_EQ(hold.Text(slot(4)), "Zelen");
    hold.Assign(slot(6), empty);
    EXPECT_EQ(JivSlotRef(slot(6)), 0u);
  }
  EXPECT_EQ(JivSlotRef(slot(7)), JivSlotRef(slot(0)));
  EXPECT_EQ(JivSlotText(slot(kSlots - 1)), "Zelen");
  EXPECT_EQ(JivSlotText(slot(3)), "Zelen");
  EXPECT_EQ(JivSlotText(slot(5)), "Buk");
  // "Zelen" and "Buk": "Jilm" and the stream went with their last counts.
  EXPECT_EQ(JivRefLiveCount(), base + 2);
  for (int i = 0; i < kSlots; ++i) {
    if (i == 10) {
      EXPECT_EQ(JivSlotText(slot(kSlots - 1)), "Zelen");  // still held by the rest
    }
    JivSlotClear(slot(i));
  }
  JivSlotClear(streamSlot);
  EXPECT_EQ(JivRefLiveCount(), base);
}

TEST(JivValues, StreamsAndVariants) {
  const TjivValue n = TjivValue::Null();
  EXPECT_TRUE(n.IsNull());
  EXPECT_FALSE(TjivValue().IsNull());
  EXPECT_TRUE(TjivValue().IsEmpty());
  const TjivValue i(42);
  EXPECT_EQ(i.AsInteger(), 42);
  Ref<IStreamAdapter> s = NewMemoryIStream();
  const TjivValue v(s);
  EXPECT_TRUE(v.IsStream());
  EXPECT_FALSE(v.IsNull());
  EXPECT_THROW(v.AsString(), EVariantError);
  EXPECT_TRUE(TjivValue(Ref<IStream>()).IsNull());
}
