#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/R_Collation.h"
#include "base/R_Common.h"
#include "base/R_Log.h"
#include "base/T_CfgStorage.h"
#include "base/tests/BaseTestKit.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "rtl/StringList.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

using testkit::LogCapture;
using testkit::TempDir;
using testkit::FileBytes;

Ref<TCfgStorage> NewCfg() { return Ref<TCfgStorage>(new TCfgStorage); }

std::string StreamBytes(const Ref<IStreamAdapter>& s) {
  std::string out(static_cast<std::size_t>(s->GetSize()), '\0');
  s->SetPosition(0);
  std::uint32_t got = 0;
  s->Read(out.data(), static_cast<std::uint32_t>(out.size()), &got);
  out.resize(got);
  return out;
}

}  // namespace

TEST(CfgStorage, StoredTextFormat) {
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteString("Sec", "K", "a\nb");
  cfg->WriteString("paint\\grid", "Color", "red");
  cfg->WriteString("Sec", "A", " x ");
  cfg->WriteInteger("Alpha", "n", 5);
  EXPECT_EQ(cfg->Text(),
            "[Alpha]\r\nn=5\r\n"
            "\r\n[paint\\grid]\r\nColor=red\r\n"
            "\r\n[Sec]\r\nA= x \r\nK=a\x1E\x1E" "b\r\n");
  Ref<TCfgStorage> back = NewCfg();
  back->SetText(cfg->Text());
  EXPECT_EQ(back->ReadString("sec", "k", ""), "a\r\nb");
  EXPECT_EQ(back->ReadString("Sec", "A", ""), "x");  // blanks around values do not survive
  EXPECT_EQ(back->ReadString("Sec", "missing", "d\x1E\x1E" "e"), "d\r\ne");  // the default too
  EXPECT_EQ(back->Count(), 4);
}

TEST(CfgStorage, ReadingStoredTextTrimsSkipsAndNeedsASection) {
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->SetText("lost=1\r\n; comment\n\n  [S]  \r\n  key  =  some value  \rnoequals\n=value\n[]\nalso=lost\n[T]\nx=1=2\n");
  EXPECT_FALSE(cfg->KeyExists("", "lost"));
  EXPECT_EQ(cfg->ReadString("S", "key", ""), "some value");
  EXPECT_TRUE(cfg->KeyExists("S", "noequals"));
  EXPECT_EQ(cfg->ReadString("S", "noequals", "d"), "");
  EXPECT_EQ(cfg->ReadString("S", "", "d"), "value");
  EXPECT_FALSE(cfg->KeyExists("", "also"));
  EXPECT_EQ(cfg->ReadString("T", "x", ""), "1=2");
  EXPECT_EQ(cfg->Count(), 4);
  // A section whose name would break its keys loses its lines (logged), not the others'.
  LogCapture log;
  cfg->SetText("[a=b]\nk=1\n[a|b]\nk=2\n[c]\nk=3\n");
  EXPECT_EQ(cfg->Text(), "[c]\r\nk=3\r\n");
  EXPECT_TRUE(log.Has("sekce a=b obsahuje znak"));
}

TEST(CfgStorage, StoredTextReadsBackToItself) {
  // Texts that once broke the round trip: a section with "=" in its name, sections that differ
  // only by an ignorable control character or a trailing "\\", keys that look like headers.
  const std::string texts[] = {
      std::string("; T\0\0\0ttings\r\n[Uziv=1,atel]\r\nJ\r\n[ok]\r\nk=v\r\n", 33),
      "[A\\]\ny=1\nb=2\n[A\\\x02]\nx=1\na=0\n[A]\nz=1\n[a\\B]\nk=1\n",
      "[S]\n[not a header\n;x\n  = v \n[T]\n\x01k=1\nk=2\n",
      "\xEF\xBB\xBF[\xC5\x98]\nk=\xE6\x97\xA5\n[\xC5\x99]\nj=1\n",
  };
  for (const auto& text : texts) {
    Ref<TCfgStorage> a = NewCfg();
    a->LoadFromBytes(text);
    const std::string first = a->StoredBytes();
    Ref<TCfgStorage> b = NewCfg();
    b->LoadFromBytes(first);
    EXPECT_EQ(b->StoredBytes(), first) << first;
  }
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->LoadFromBytes(texts[1]);
  EXPECT_EQ(cfg->ReadString("A\\", "x", ""), "1");  // the control character is ignorable
  // One header for both spellings: that of the first key in key order.
  EXPECT_EQ(cfg->Text(), "[A]\r\nz=1\r\n\r\n[A\\\x02]\r\na=0\r\nb=2\r\nx=1\r\ny=1\r\n\r\n[a\\B]\r\nk=1\r\n");
}

TEST(CfgStorage, IntegersBooleansAndColours) {
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->SetText("[S]\nhex=0x1F\nHEX=0X1f\ndollar=$1F\nneg=-12\njunk=12a\nbig=99999999999\n"
               "t=True\nlower=true\nf=False\nlw=4294967295\nbadlw=x\nemptylw=\n"
               "i64=-9000000000\nbadi64=1.5\n");
  EXPECT_EQ(cfg->ReadInteger("S", "hex", 0), 31);
  EXPECT_EQ(cfg->ReadInteger("S", "dollar", 0), 31);
  EXPECT_EQ(cfg->ReadInteger("S", "neg", 0), -12);
  EXPECT_EQ(cfg->ReadInteger("S", "junk", 7), 7);
  EXPECT_EQ(cfg->ReadInteger("S", "big", 7), 7);
  EXPECT_EQ(cfg->ReadInteger("S", "missing", 7), 7);
  EXPECT_EQ(cfg->ReadByte("S", "neg", 0), 244);  // the low 8 bits
  EXPECT_EQ(cfg->ReadWord("S", "missing", 65535), 65535);
  EXPECT_TRUE(cfg->ReadBoolean("S", "t", false));
  EXPECT_TRUE(cfg->ReadBoolean("S", "lower", true));  // only exactly "True" is true ...
  EXPECT_FALSE(cfg->ReadBoolean("S", "lower", false));  // ... anything else the default
  EXPECT_FALSE(cfg->ReadBoolean("S", "f", true));
  EXPECT_EQ(cfg->ReadLongWord("S", "lw", 0), 4294967295u);
  EXPECT_EQ(cfg->ReadCardinal("S", "emptylw", 3), 3u);
  EXPECT_EQ(cfg->ReadLongWord("S", "missing", 4), 4u);
  EXPECT_THROW(cfg->ReadLongWord("S", "badlw", 0), EConvertError);
  EXPECT_EQ(cfg->ReadInt64("S", "i64", 0), -9000000000LL);
  EXPECT_EQ(cfg->ReadInt64("S", "badi64", 5), 5);

  cfg->WriteBoolean("W", "b", true);
  EXPECT_EQ(cfg->ReadString("W", "b", ""), "True");
  cfg->WriteByte("W", "byte", 200);
  cfg->WriteLongWord("W", "lw", 4000000000u);
  EXPECT_EQ(cfg->ReadString("W", "lw", ""), "4000000000");
  cfg->WriteColor("W", "c", static_cast<TColor>(0xFF00000Fu));
  EXPECT_EQ(cfg->ReadString("W", "c", ""), "$FF00000F");
  EXPECT_EQ(cfg->ReadColor("W", "c", 0), static_cast<TColor>(0xFF00000Fu));
  cfg->WriteString("W", "dec", "255");
  EXPECT_EQ(cfg->ReadColor("W", "dec", 0), 255u);
  EXPECT_EQ(cfg->ReadColor("W", "b", 9), 9u);
}

TEST(CfgStorage, FloatsDatesAndTimes) {
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteFloat("S", "f", 1.23456);
  EXPECT_EQ(cfg->ReadString("S", "f", ""), "1.235");
  cfg->WriteString("S", "comma", "2,5");
  cfg->WriteString("S", "junk", "abc");
  EXPECT_DOUBLE_EQ(cfg->ReadFloat("S", "f", 0), 1.235);
  EXPECT_DOUBLE_EQ(cfg->ReadFloat("S", "comma", 0), 2.5);
  EXPECT_DOUBLE_EQ(cfg->ReadFloat("S", "junk", 9), 0);  // not a number gives 0
  EXPECT_DOUBLE_EQ(cfg->ReadFloat("S", "missing", 1.23456), 1.235);

  const TDateTime when = EncodeDateTime(2023, 12, 31, 23, 59, 58, 700);
  cfg->WriteDateTime("S", "dt", when);
  cfg->WriteDateTime("S", "zero", 0);
  cfg->WriteDate("S", "d", when);
  cfg->WriteTime("S", "t", EncodeTime(7, 5, 9, 0));
  EXPECT_EQ(cfg->ReadString("S", "zero", "x"), "");
  EXPECT_EQ(cfg->ReadString("S", "d", ""), "2023-12-31");
  EXPECT_EQ(cfg->ReadString("S", "t", ""), "7:05:09");
  EXPECT_NEAR(cfg->ReadDateTime("S", "dt", 0), EncodeDateTime(2023, 12, 31, 23, 59, 58, 0), 1e-9);
  EXPECT_DOUBLE_EQ(cfg->ReadDate("S", "d", 0), EncodeDate(2023, 12, 31));
  EXPECT_DOUBLE_EQ(cfg->ReadDate("S", "missing", when), EncodeDate(2023, 12, 31));
  EXPECT_NEAR(cfg->ReadDateTime("S", "missing", when), EncodeDateTime(2023, 12, 31, 23, 59, 58, 0), 1e-9);
  EXPECT_NEAR(cfg->ReadTime("S", "t", 0), EncodeTime(7, 5, 9, 0), 1e-9);
  EXPECT_DOUBLE_EQ(cfg->ReadTime("S", "junk", 0.25), 0.25);
  LogCapture log;
  EXPECT_DOUBLE_EQ(cfg->ReadDate("S", "junk", when), 0);
  EXPECT_TRUE(log.Has("ERR"));
}

TEST(CfgStorage, ByteSetsPointsRectsAndArrays) {
  Ref<TCfgStorage> cfg = NewCfg();
  TByteSet set;
  set.set(1);
  set.set(5);
  cfg->WriteByteSet("S", "set", set);
  EXPECT_EQ(cfg->ReadString("S", "set", ""), "1;5;");
  EXPECT_EQ(cfg->ReadByteSet("S", "set", {}), set);
  TByteSet def;
  def.set(200);
  cfg->WriteString("S", "bad", "1;x;");
  cfg->WriteString("S", "wrap", "257;-1;");
  cfg->WriteString("S", "empty", "");
  EXPECT_EQ(cfg->ReadByteSet("S", "bad", def), def);
  EXPECT_EQ(cfg->ReadByteSet("S", "missing", def), def);
  EXPECT_EQ(cfg->ReadByteSet("S", "empty", def), TByteSet());
  TByteSet wrapped;
  wrapped.set(1);
  wrapped.set(255);
  EXPECT_EQ(cfg->ReadByteSet("S", "wrap", def), wrapped);

  cfg->WriteRect("S", "R", TRect{1, 2, 3, 4});
  for (const char* k : {"R\\L", "R\\T", "R\\R", "R\\B"}) EXPECT_TRUE(cfg->KeyExists("S", k)) << k;
  EXPECT_EQ(cfg->ReadInteger("S", "R\\B", 0), 4);
  const TRect r = cfg->ReadRect("S", "R", TRect{});
  EXPECT_EQ(r.Left, 1);
  EXPECT_EQ(r.Bottom, 4);
  const TRect d = cfg->ReadRect("S", "none", TRect{5, 6, 7, 8});
  EXPECT_EQ(d.Top, 6);
  cfg->WritePoint("S", "P", TPoint{-3, 9});
  EXPECT_EQ(cfg->ReadPoint("S", "P", TPoint{}), (TPoint{-3, 9}));
  EXPECT_EQ(cfg->ReadPoint("S", "Q", TPoint{1, 2}), (TPoint{1, 2}));

  cfg->WriteDoubleArray("S", "dbl", {1.5, 2});
  EXPECT_EQ(cfg->ReadString("S", "dbl", ""), "1,5;2");
  EXPECT_EQ(cfg->ReadDoubleArray("S", "dbl", {}), (TDoubleDynArray{1.5, 2}));
  cfg->WriteLongintArray("S", "ints", {3, -4, 5});
  EXPECT_EQ(cfg->ReadLongintArray("S", "ints", {}), (TIntegerDynArray{3, -4, 5}));
  cfg->WriteString("S", "spaced", " 1 ; 2 ;3");
  EXPECT_EQ(cfg->ReadByteArray("S", "spaced", {}), (TByteDynArray{1, 2, 3}));
  cfg->WriteString("S", "overflow", "1;300");
  EXPECT_EQ(cfg->ReadByteArray("S", "overflow", {9}), (TByteDynArray{9}));
  EXPECT_EQ(cfg->ReadWordArray("S", "bad", {7}), (TWordDynArray{7}));
  EXPECT_EQ(cfg->ReadWordArray("S", "empty", {7}), TWordDynArray{});
  cfg->WritestringArray("S", "strs", {"a", "b c"});
  EXPECT_EQ(cfg->ReadstringArray("S", "strs", {}), (TStringDynArray{"a", "b c"}));
}

TEST(CfgStorage, ListsVariantsAndFormattedStrings) {
  Ref<TCfgStorage> cfg = NewCfg();
  TStringList list;
  list.Add("plain");
  list.Add("with blank");
  list.Add("with,comma");
  list.Add("say \"hi\"");
  cfg->WriteList("S", "l", list);
  TStringList back;
  cfg->ReadList("S", "l", back);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back[1], "with blank");
  EXPECT_EQ(back[2], "with,comma");
  EXPECT_EQ(back[3], "say \"hi\"");
  cfg->Write("S", "v", TVariant(1.5));
  EXPECT_EQ(cfg->ReadString("S", "v", ""), "1,5");
  EXPECT_EQ(VarToStr(cfg->Read("S", "missing", TVariant(42))), "42");
  EXPECT_TRUE(cfg->Read("S", "v", TVariant()).IsString());
  cfg->WriteStringFmt("S", "fmt", "%d-%s", 5, "x");
  EXPECT_EQ(cfg->ReadString("S", "fmt", ""), "5-x");
}

TEST(CfgStorage, RawDataStreamsAndXml) {
  LogCapture log;
  Ref<TCfgStorage> cfg = NewCfg();
  const unsigned char bytes[] = {0, 1, 2, 250, 255, 10, 13};
  cfg->WriteData("S", "raw", bytes, sizeof bytes);
  EXPECT_EQ(cfg->GetDataSize("S", "raw"), static_cast<int>(sizeof bytes));
  unsigned char buf[16] = {};
  EXPECT_EQ(cfg->ReadData("S", "raw", buf, 3), 3);
  EXPECT_EQ(buf[2], 2);
  EXPECT_EQ(cfg->ReadData("S", "raw", buf, sizeof buf), static_cast<int>(sizeof bytes));
  EXPECT_EQ(std::memcmp(buf, bytes, sizeof bytes), 0);
  cfg->WriteData("S", "none", bytes, 0);
  EXPECT_FALSE(cfg->KeyExists("S", "none"));

  TMemoryStream in;
  in.WriteBuffer(bytes, sizeof bytes);
  cfg->WriteData("S", "strm", in);  // the whole stream from its start, whatever the position
  TMemoryStream out;
  out.WriteBuffer("ab", 2);
  cfg->ReadData("S", "strm", out);  // at the position
  EXPECT_EQ(out.Size(), 2 + static_cast<std::int64_t>(sizeof bytes));

  Ref<IStreamAdapter> is = NewMemoryIStream();
  TIStreamAdapter(Ref<IStream>(is)).WriteBuffer("xyzxyzxyzxyz", 12);
  cfg->WriteStream("S", "is", Ref<IStream>(is));
  Ref<IStreamAdapter> target = NewMemoryIStream();
  TIStreamAdapter(Ref<IStream>(target)).WriteBuffer("0123456789ABCDEFGHIJ", 20);
  cfg->ReadStream("S", "is", Ref<IStream>(target));  // from the start, not truncated
  EXPECT_EQ(target->GetSize(), 20);
  Ref<IStreamAdapter> empty = NewMemoryIStream();
  cfg->WriteStream("S", "empty", Ref<IStream>(empty));
  EXPECT_FALSE(cfg->KeyExists("S", "empty"));

  cfg->WriteString("S", "broken", "!!!");
  EXPECT_EQ(cfg->ReadData("S", "broken", buf, sizeof buf), 0);
  EXPECT_EQ(cfg->GetDataSize("S", "missing"), 0);

  Ref<TXmlDocument> doc(new TXmlDocument("settings"));
  doc->DocumentElement()->Write("name", TVariant("Řeka"));
  cfg->WriteXml("S", "xml", Ref<IXmlDocument>(doc));
  Ref<IXmlDocument> x = cfg->ReadXml("S", "xml", "other");
  EXPECT_EQ(x->DocumentElement()->Name(), "settings");
  EXPECT_EQ(x->DocumentElement()->ReadStr("name", 0, ""), "Řeka");
  Ref<IXmlDocument> def = cfg->ReadXml("S", "missing", "dflt");
  EXPECT_EQ(def->DocumentElement()->Name(), "dflt");
  EXPECT_EQ(def->DocumentElement()->ChildCount(), 0);
  Ref<IXmlDocument> bad = cfg->ReadXml("S", "broken", "dflt");
  EXPECT_EQ(bad->DocumentElement()->Name(), "dflt");
  EXPECT_TRUE(log.Has("TCfgStorage.ReadXml: "));
  cfg->WriteXml("S", "nodoc", nullptr);
  EXPECT_TRUE(cfg->KeyExists("S", "nodoc"));
  EXPECT_EQ(cfg->ReadString("S", "nodoc", "x"), "");
}

TEST(CfgStorage, KeysCompareAsTheCzechCollation) {
  // The store compares keys without the collator where it can; every answer must be the
  // collator's. Texts are drawn from the characters where the orders differ most: "ch" in
  // every case, punctuation, digits, blanks, letters of both cases, and a few with accents or
  // control bytes, which go to the collator.
  const std::vector<std::string> pieces = {"c", "C", "h", "H", "ch", "Ch", "cH", "CH", "i", "I", "b", "z",
                                           "Z", "_", "-", ".", ",", " ", "0", "9", "1", "~", "!", "@",
                                           "[", "^", "`", "'", "a", "A", "s", "S", "k", "y", "Y", "{"};
  const std::vector<std::string> rare = {"č", "Č", "ř", "á", "\x01", "\t", "é"};
  std::mt19937 random(20261214);
  auto text = [&] {
    std::string t;
    const int n = static_cast<int>(random() % 7);
    for (int k = 0; k < n; ++k)
      t += random() % 40 == 0 ? rare[random() % rare.size()] : pieces[random() % pieces.size()];
    return t;
  };
  auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (int round = 0; round < 40000; ++round) {
    const std::string a = text(), b = random() % 8 == 0 ? a : text();
    const int expected = sign(CzechCompare(a, b, false));
    ASSERT_EQ(sign(TCfgStorage::CompareKeys("Sekce|" + a, "Sekce|" + b)), expected) << "'" << a << "' '" << b << "'";
    ASSERT_EQ(sign(TCfgStorage::CompareSections(a, b)), expected) << "'" << a << "' '" << b << "'";
  }
  // A store found by such keys answers what was written under the same key in another case.
  TCfgStorage s;
  s.WriteString("Chata\\Ch", "Chyba", "1");
  s.WriteString("Cesta\\Ch", "chyba", "2");
  s.WriteString("Hrad", "ch-1", "3");
  EXPECT_EQ(s.ReadString("CHATA\\cH", "CHYBA", ""), "1");
  EXPECT_EQ(s.ReadString("cesta\\ch", "Chyba", ""), "2");
  EXPECT_EQ(s.ReadString("hrad", "CH-1", ""), "3");
  EXPECT_EQ(s.Count(), 3);
}

TEST(CfgStorage, KeysThatCannotBeStoredAreRefused) {
  Ref<TCfgStorage> cfg = NewCfg();
  EXPECT_THROW(cfg->WriteString("a|b", "k", "v"), EConvertError);
  EXPECT_THROW(cfg->WriteString("a=b", "k", "v"), EConvertError);
  EXPECT_THROW(cfg->WriteString("a", ";k", "v"), EConvertError);
  EXPECT_THROW(cfg->WriteString("a", " [k", "v]"), EConvertError);
  EXPECT_THROW(cfg->WriteString("a\r", "k", "v"), EConvertError);
  EXPECT_THROW(cfg->WriteString("a", "k=1", "v"), EConvertError);
  EXPECT_THROW(cfg->WriteString("a", "k\n", "v"), EConvertError);
  EXPECT_EQ(cfg->Count(), 0);
  // Odd but readable keys are stored and read back.
  cfg->WriteString("[x]", "k[", "v");
  cfg->WriteString("a]b", "", "empty identifier");
  Ref<TCfgStorage> back = NewCfg();
  back->SetText(cfg->Text());
  EXPECT_EQ(back->ReadString("[x]", "k[", ""), "v");
  EXPECT_EQ(back->ReadString("a]b", "", ""), "empty identifier");
}

TEST(CfgStorage, WritesReplaceInPlaceAndBatchesSortAtTheEnd) {
  LogCapture log;
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteString("S", "b", "1");
  cfg->WriteString("S", "a", "1");
  cfg->WriteString("s", "B", "2");  // the same key, written as the caller writes it
  ASSERT_EQ(cfg->Count(), 2);
  EXPECT_EQ(cfg->GetItems(1), "s|B=2");
  cfg->BeginWrite();
  cfg->WriteString("S", "z", "1");
  cfg->WriteString("S", "c", "1");
  cfg->WriteString("S", "c", "2");  // appended without a look-up
  EXPECT_EQ(cfg->Count(), 5);
  cfg->EndWrite(false);
  EXPECT_TRUE(cfg->Sorted());
  Ref<IStreamAdapter> s = cfg->SaveToStream();  // duplicates are resolved when saving
  EXPECT_EQ(cfg->Count(), 4);
  EXPECT_TRUE(log.Has("Duplicita v tříděném seznamu u položky S|c"));
  EXPECT_EQ(s->GetPosition(), 0);
  EXPECT_EQ(StreamBytes(s), "[S]\r\na=1\r\nB=2\r\nc=2\r\nz=1\r\n");
}

TEST(CfgStorage, MergeAndIntersection) {
  Ref<TCfgStorage> mine = NewCfg();
  mine->WriteString("S", "a", "1");
  mine->WriteString("S", "b", "2");
  Ref<TCfgStorage> theirs = NewCfg();
  theirs->WriteString("S", "b", "9");
  theirs->WriteString("S", "c", "3");
  mine->Merge(Ref<ICfgStorage>(theirs));
  EXPECT_EQ(mine->Text(), "[S]\r\na=1\r\nb=9\r\nc=3\r\n");

  Ref<TCfgStorage> other = NewCfg();
  other->WriteString("s", "A", "1");   // equal, case aside
  other->WriteString("S", "b", "8");   // different value
  other->WriteString("S", "x", "3");
  mine->Intersection(Ref<ICfgStorage>(other));
  EXPECT_EQ(mine->Text(), "[S]\r\na=1\r\n");
}

TEST(CfgStorage, SectionsSubSectionsMovingAndClipping) {
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteString("A\\B", "k", "1");
  cfg->WriteString("A\\B\\C", "k", "2");
  cfg->WriteString("A\\D", "k", "3");
  cfg->WriteString("A", "top", "4");
  cfg->WriteString("AB", "k", "5");
  EXPECT_EQ(cfg->GetSubSections("A", "", false), (TStringDynArray{"B", "D"}));
  EXPECT_EQ(cfg->GetSubSections("A", "", true), (TStringDynArray{"B", "B\\C", "D"}));
  EXPECT_EQ(cfg->GetSubSections("A", "D", true), (TStringDynArray{"D"}));
  EXPECT_EQ(cfg->GetSubSections("A\\B", "", false), (TStringDynArray{"C"}));
  Ref<TCfgStorage> deep = NewCfg();
  deep->WriteString("A\\B\\C", "k", "1");
  EXPECT_TRUE(deep->GetSubSections("A", "", false).empty());

  EXPECT_TRUE(cfg->ExistsSection("A"));
  EXPECT_TRUE(cfg->ExistsSection("A\\B"));
  EXPECT_FALSE(cfg->ExistsSection("a"));  // case-sensitive
  EXPECT_FALSE(cfg->ExistsSection("A\\"));

  TStringList sec;
  sec.Add("first");
  cfg->GetSection("a\\b", sec);
  ASSERT_EQ(sec.Count(), 2);
  EXPECT_EQ(sec[1], "k=1");

  cfg->MoveSection("A", "Z");
  EXPECT_TRUE(cfg->KeyExists("Z\\B\\C", "k"));
  EXPECT_TRUE(cfg->KeyExists("Z", "top"));
  EXPECT_TRUE(cfg->KeyExists("AB", "k"));  // only that section and those below it
  EXPECT_FALSE(cfg->ExistsSection("A"));
  cfg->ClipToSections("Z\\B");
  EXPECT_EQ(cfg->Count(), 2);
  EXPECT_TRUE(cfg->KeyExists("Z\\B", "k"));
  EXPECT_TRUE(cfg->KeyExists("Z\\B\\C", "k"));
}

TEST(CfgStorage, StringsInAndOut) {
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteString("S", "k", "v");
  TStringList list;
  list.Add("existing");
  cfg->GetStrings(list);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[2], "[S]");
  EXPECT_EQ(list[3], "k=v");
  Ref<TCfgStorage> back = NewCfg();
  back->SetStrings(list);
  EXPECT_EQ(back->ReadString("S", "k", ""), "v");
  EXPECT_EQ(back->Count(), 1);
}

TEST(CfgStorage, FilesAndStreamsInTheAnsiCodePage) {
  TempDir dir;
  const fs::path file = dir / "korvi.cfg";
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteString("Uživatel", "Jméno", "Řehoř Žák");
  ASSERT_TRUE(cfg->SaveToFile(file.string()));
  const std::string bytes = FileBytes(file);
  EXPECT_EQ(bytes, Utf8ToCp1250("[Uživatel]\r\nJméno=Řehoř Žák\r\n"));
  ::chmod(file.c_str(), 0600);
  cfg->WriteString("Uživatel", "Jméno", "Jan");
  ASSERT_TRUE(cfg->SaveToFile(file.string()));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  Ref<TCfgStorage> back = NewCfg();
  ASSERT_TRUE(back->LoadFromFile(file.string()));
  EXPECT_EQ(back->ReadString("uživatel", "jméno", ""), "Jan");
  EXPECT_FALSE(back->LoadFromFile(""));
  EXPECT_FALSE(back->LoadFromFile((dir / "none.cfg").string()));
  EXPECT_FALSE(back->LoadFromFile(dir.path().string()));
  EXPECT_THROW(cfg->SaveToFile((dir / "no" / "such.cfg").string()), Exception);

  // Text that Windows-1250 cannot hold is saved as UTF-8 with a byte-order mark, not as "?".
  cfg->WriteString("S", "jp", "日本 €");
  ASSERT_TRUE(cfg->SaveToFile(file.string()));
  EXPECT_EQ(FileBytes(file).rfind("\xEF\xBB\xBF", 0), 0u);
  ASSERT_TRUE(back->LoadFromFile(file.string()));
  EXPECT_EQ(back->ReadString("S", "jp", ""), "日本 €");

  // UTF-16 with its mark is honoured.
  {
    std::ofstream out(dir / "u16.cfg", std::ios::binary);
    out << "\xFF\xFE" << Utf8ToUtf16LE("[Č]\r\nk=ř\r\n");
  }
  ASSERT_TRUE(back->LoadFromFile((dir / "u16.cfg").string()));
  EXPECT_EQ(back->ReadString("Č", "k", ""), "ř");

  // A stream is read from its position; a zero byte inside separates lines.
  Ref<IStreamAdapter> s = NewMemoryIStream();
  const std::string text = Utf8ToCp1250("skip[Š]\r\na=1") + std::string(1, '\0') + "b=2" + std::string(1, '\0');
  TIStreamAdapter(Ref<IStream>(s)).WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  s->SetPosition(4);
  back->LoadFromStream(Ref<IStream>(s));
  EXPECT_EQ(back->ReadString("Š", "a", ""), "1");
  EXPECT_EQ(back->ReadString("Š", "b", ""), "2");
}

namespace {

// A stream that never ends, as a device or a broken peer gives one.
class TEndlessStream : public virtual IStream, public virtual TInterfacedObject {
public:
  HRESULT Read(void* pv, std::uint32_t cb, std::uint32_t* pcbRead) override {
    std::memset(pv, 'a', cb);
    Given += cb;
    if (pcbRead) *pcbRead = cb;
    return S_OK;
  }
  HRESULT Write(const void*, std::uint32_t, std::uint32_t*) override { return E_NOTIMPL; }
  HRESULT Seek(std::int64_t, int, std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT SetSize(std::uint64_t) override { return E_NOTIMPL; }
  HRESULT Stat(TStatStg*, int) override { return E_NOTIMPL; }
  HRESULT Clone(Ref<IStream>&) override { return E_NOTIMPL; }
  std::uint64_t Given = 0;
};

}  // namespace

TEST(CfgStorage, WhatIsNoConfigurationIsRefusedBeforeItIsRead) {
  TempDir dir;
  Ref<TCfgStorage> cfg = NewCfg();
  cfg->WriteString("S", "k", "kept");
  const std::string before = cfg->Text();

  // A file past the bound (sparse: nothing of it is on the disk).
  const fs::path big = dir / "big.cfg";
  {
    std::ofstream out(big, std::ios::binary);
    out << "[S]\r\nk=big\r\n";
  }
  ASSERT_EQ(::truncate(big.c_str(), MaxCfgStorageBytes + 1), 0);
  try {
    cfg->LoadFromFile(big.string());
    ADD_FAILURE() << "a file past the bound was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(std::string(e.what()), "Soubor nastavení " + big.string() + " je větší než 33554432 bajtů a nelze ho načíst jako nastavení");
  }
  EXPECT_EQ(cfg->Text(), before);
  // Within the bound it is read.
  ASSERT_EQ(::truncate(big.c_str(), 4096), 0);
  ASSERT_TRUE(cfg->LoadFromFile(big.string()));
  EXPECT_EQ(cfg->ReadString("S", "k", ""), "big");
  cfg->WriteString("S", "k", "kept");

  // A pipe is not waited on.
  const fs::path fifo = dir / "pipe.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    cfg->LoadFromFile(fifo.string());
    ADD_FAILURE() << "a pipe was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(std::string(e.what()), "Soubor nastavení " + fifo.string() + " není obyčejný soubor");
  }
  EXPECT_EQ(cfg->Text(), before);

  // An endless stream is read no further than the bound.
  Ref<TEndlessStream> endless(new TEndlessStream);
  EXPECT_THROW(cfg->LoadFromStream(Ref<IStream>(endless)), EReadError);
  EXPECT_LE(endless->Given, static_cast<std::uint64_t>(MaxCfgStorageBytes) + 65536);
  EXPECT_EQ(cfg->Text(), before);
}

TEST(CfgStorage, IniFileWrapperDelegatesOrLogs) {
  LogCapture log;
  Ref<TCfgStorage> cfg = NewCfg();
  TcfgIniFileWrapper* ini = cfg->IniFileObject();
  ASSERT_NE(ini, nullptr);
  ini->WriteString("S", "s", "v");
  ini->WriteInteger("S", "i", 3);
  ini->WriteBool("S", "b", true);
  ini->WriteFloat("S", "f", 0.5);
  EXPECT_EQ(cfg->ReadString("S", "s", ""), "v");
  EXPECT_EQ(ini->ReadInteger("S", "i", 0), 3);
  EXPECT_TRUE(ini->ReadBool("S", "b", false));
  EXPECT_DOUBLE_EQ(ini->ReadFloat("S", "f", 0), 0.5);
  EXPECT_TRUE(ini->ValueExists("S", "s"));
  TMemoryStream data;
  data.WriteBuffer("hello", 5);
  ini->WriteBinaryStream("S", "bin", data);
  TMemoryStream back;
  EXPECT_EQ(ini->ReadBinaryStream("S", "bin", back), 5);
  TStringList list;
  ini->ReadSections(list);
  ini->ReadSection("S", list);
  ini->ReadSectionValues("S", list);
  ini->EraseSection("S");
  ini->DeleteKey("S", "s");
  ini->UpdateFile();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(cfg->KeyExists("S", "s"));
  for (const char* op : {"ReadSections", "ReadSection", "ReadSectionValues", "EraseSection",
                         "DeleteKey", "UpdateFile"})
    EXPECT_TRUE(log.Has(std::string("TcfgIniFileWrapper: ") + op + " not supported")) << op;
}
