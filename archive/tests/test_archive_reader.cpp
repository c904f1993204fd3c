// The reader of archived record texts that undo uses: the archive's own form read straight into
// the record must give what the XML document's way gives, every other form must take that way.

#include <gtest/gtest.h>

#include "archive/R_ArchiveXml.h"
#include "archive/R_ArchivedRecord.h"
#include "archive/tests/ArchiveTestKit.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

using archivetest::ArchiveFixture;

class ArchivedRecordReader : public ArchiveFixture {
protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    Kinds = Open("Druhy",
                 MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                TjivField::Make("Name", "Jmeno", jivUniString, 40, fmData, ""),
                                TjivField::Make("Height", "", jivDouble, 0, fmData, ""),
                                TjivField::Make("Note", "", jivAnsiText, 0, fmData, ""),
                                TjivField::Make("Planted", "", jivDateTime, 0, fmData, "")}),
                 {TjivIndex::Make("Id", "Id", "", true, true, false, false)});
    ASSERT_TRUE(Kinds);
  }
  void TearDown() override {
    Kinds = nullptr;
    ArchiveFixture::TearDown();
  }
  // A record with every field set, so that a field the reading leaves out shows.
  void Fill(vizertest::TRec& R) {
    R.Set("Id", TjivValue(99));
    R.Set("Name", TjivValue("předchozí"));
    R.Set("Height", TjivValue(99.5));
    R.Set("Note", TjivValue("předchozí poznámka"));
    R.Set("Planted", TjivValue::FromDate(40000.5));
  }
  std::string Written(const std::function<void(vizertest::TRec&)>& Set) {
    vizertest::TRec r(Kinds);
    Set(r);
    return Kinds->RecordToXMLText(r.data(), true, false);
  }
  Ref<IjivTable> Kinds;
};

// The stored form of a record written by hand: the declaration and the body, each byte of its
// UTF-8 one character.
std::string Stored(const std::string& Body) { return Cp1250ToUtf8("<?xml version=\"1.0\"?>" + Body); }

TEST_F(ArchivedRecordReader, ReadsEveryTextAsTheDocumentWayDoes) {
  const auto full = [](vizertest::TRec& r) {
    r.Set("Id", TjivValue(7));
    r.Set("Name", TjivValue("Lípa <malolistá> & \"srdčitá\""));
    r.Set("Height", TjivValue(12.125));
    r.Set("Note", TjivValue("řádek\npod ním ďábelský kůň"));
    r.Set("Planted", TjivValue::FromDate(45000.25));
  };
  const auto sparse = [](vizertest::TRec& r) { r.Set("Id", TjivValue(8)); };
  struct TCase {
    const char* Name;
    std::string Text;
    bool Plain;  // read without the document
  } cases[] = {
      {"every field", Written(full), true},
      {"null fields", Written(sparse), true},
      {"names in other case, a field missing, one unknown",
       Stored("<record><id>3</id><NAME>Buk</NAME><Extra>x</Extra><height>2.5</height></record>"), true},
      {"a field under its old name", Stored("<record><Id>4</Id><Jmeno>Habr</Jmeno></record>"), true},
      {"the new name before the old", Stored("<record><Jmeno>starý</Jmeno><Name>nový</Name></record>"), true},
      {"an empty tag falls to the old name", Stored("<record><Name/><Jmeno>Jasan</Jmeno></record>"), true},
      {"entities", Stored("<record><Name>a &lt;b&gt; &amp; &quot;c&quot; &#233;</Name></record>"), true},
      {"empty values", Stored("<record><Id></Id><Name></Name><Height></Height></record>"), true},
      {"spaces between fields", Stored("<record>\n  <Id>5</Id>\n</record>"), false},
      {"a caption", Stored("<record><Id caption=\"Číslo\">5</Id></record>"), false},
      {"a line end of CR LF", Stored("<record><Name>a\r\nb</Name></record>"), false},
      {"a field twice", Stored("<record><Id>1</Id><Id>2</Id></record>"), false},
      {"nested", Stored("<record><Id><x>1</x></Id></record>"), false},
      {"unknown coding", Stored("<record><Note code=\"rot13\">x</Note></record>"), false},
      {"other root", Stored("<strom><Id>1</Id></strom>"), false},
      {"text after the record", Stored("<record><Id>1</Id></record><Id>2</Id>"), false},
      {"unterminated", Stored("<record><Id>1</Id>"), false},
      {"no record", "strom", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TArchivedRecordReader reader(Kinds);
    vizertest::TRec fast(Kinds), slow(Kinds);
    Fill(fast);
    Fill(slow);
    std::string fastError, slowError;
    const bool fastOk = reader.Read(c.Text, fast.data(), fastError);
    const Ref<IXmlDocument> doc = ReadArchivedRecord(c.Text, slowError);
    if (doc) Kinds->RecordFromXML(slow.data(), doc);
    EXPECT_EQ(fastOk, static_cast<bool>(doc));
    EXPECT_EQ(fastError, slowError);
    EXPECT_EQ(Kinds->RecordToXMLText(fast.data(), true, false), Kinds->RecordToXMLText(slow.data(), true, false));
    EXPECT_EQ(reader.DocumentReads(), c.Plain ? 0 : 1);
  }
}

TEST_F(ArchivedRecordReader, ARecordWrittenAndReadBackIsTheSameAndTakesNothingFromTheOneBefore) {
  TArchivedRecordReader reader(Kinds);
  vizertest::TRec rec(Kinds);
  const std::vector<std::function<void(vizertest::TRec&)>> records = {
      [](vizertest::TRec& r) {
        r.Set("Id", TjivValue(1));
        r.Set("Name", TjivValue("Ořešák <královský> & \"spol.\""));
        r.Set("Height", TjivValue(0.1));
        r.Set("Note", TjivValue("<poznámka> & další"));
        r.Set("Planted", TjivValue::FromDate(44197.75));
      },
      [](vizertest::TRec& r) { r.Set("Id", TjivValue(2)); },
      [](vizertest::TRec& r) {
        r.Set("Id", TjivValue(3));
        r.Set("Height", TjivValue(-1e-7));
      },
  };
  // One reader and one buffer for all, as undo uses them, each text read over the one before.
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string text = Written(records[i]);
    std::string error;
    ASSERT_TRUE(reader.Read(text, rec.data(), error)) << error;
    EXPECT_EQ(Kinds->RecordToXMLText(rec.data(), true, false), text);
  }
  // After a record whose note was coded, a note written plain (a text of another writer) in the
  // same place is read plain.
  std::string error;
  ASSERT_TRUE(reader.Read(Written(records[0]), rec.data(), error)) << error;
  ASSERT_TRUE(reader.Read(Stored("<record><Id>4</Id><Name>x</Name><Height>1</Height><Note>prostá</Note></record>"),
                          rec.data(), error))
      << error;
  EXPECT_EQ(rec.Get("Note").AsString(), "prostá");
  EXPECT_EQ(reader.DocumentReads(), 0);
}

}  // namespace
}  // namespace korvi
