// Document kinds by file name, the file dialogs' filter, and the text and stream forms of
// document clips.
#include <gtest/gtest.h>

#include <cstring>

#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "shell/gui/R_Documents.h"

using namespace korvi;

namespace {

TDocumentClip Clip(const char* Db, const char* Table, const char* Password, std::int32_t Id) {
  return {TJivFullName{Db, Table, Password}, Id};
}

std::string StreamBytes(const Ref<IStreamAdapter>& S) {
  auto* mem = dynamic_cast<TMemoryStream*>(S->GetStream());
  return std::string(reinterpret_cast<const char*>(mem->Memory()), static_cast<std::size_t>(mem->Size()));
}

Ref<IStreamAdapter> StreamOf(const std::string& Bytes) {
  auto* mem = new TMemoryStream();
  mem->WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  mem->SetPosition(0);
  return MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
}

TEST(DocumentKinds, FileNameGivesTheFirstKindWithItsExtension) {
  struct TCase {
    const char* File;
    TDocumentType Type;
  };
  const TCase cases[] = {
      {"/data/strom.JPG", dtPicture}, {"plan.dwg", dtUnknown},   {"makra.xla", dtXls},
      {"zprava.Pdf", dtPdf},          {"seznam.csv", dtTxt},      {"bez_pripony", dtUnknown},
      {"slozka.v1/soubor", dtUnknown}, {"kalibrace.cal", dtCalibration}, {"zvuk.wav", dtAudio},
      {"soubor.*", dtUnknown},        {"stranka.mhtml", dtHtml},  {"film.mp4", dtVideo},
  };
  for (const TCase& c : cases) EXPECT_EQ(PictureFileType(c.File), c.Type) << c.File;
}

TEST(DocumentKinds, FilterListsAllPicturesThenEachKindThenAllFiles) {
  std::string pic = DocumentTypes[dtPicture].Masks;
  EXPECT_EQ(PictureFileFilter(DocumentTypeBit(dtPicture) | DocumentTypeBit(dtPdf), true, true),
            "Všechny obrázky (" + pic + ";*.pdf)|" + pic + ";*.pdf|" + "Obrázek (" + pic + ")|" + pic + "|" +
                "Soubor Adobe PDF (*.pdf)|*.pdf|Všechny soubory (*.*)|*.*|");
  // Kind 0 never joins the all-pictures entry, which is then left out.
  EXPECT_EQ(PictureFileFilter(DocumentTypeBit(dtUnknown), true, false), "Nepodporovaný dokument (*.*)|*.*|");
  EXPECT_EQ(PictureFileFilter(0, true, false), "");
}

TEST(DocumentClips, TextFormSplitsItemsAndFields) {
  TDocumentClips clips;
  StrToDocumentClips("Zeleň;Stromy;tajné;12\\Data;Keře;;-3", clips);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].Table.DatabaseName, "Zeleň");
  EXPECT_EQ(clips[0].Table.TableName, "Stromy");
  EXPECT_EQ(clips[0].Table.Password, "tajné");
  EXPECT_EQ(clips[0].Id, 12);
  EXPECT_EQ(clips[1].Id, -3);
  EXPECT_EQ(DocumentClipsToStr(clips), "Zeleň;Stromy;tajné;12\\Data;Keře;;-3");

  // An item without ";" is the database name and, when a number, also the Id.
  StrToDocumentClips("42", clips);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].Table.DatabaseName, "42");
  EXPECT_EQ(clips[0].Id, 42);
  StrToDocumentClips("Db;Tab;x", clips);  // the last field is the Id: no number gives 0
  EXPECT_EQ(clips[0].Table.Password, "x");
  EXPECT_EQ(clips[0].Id, 0);
  StrToDocumentClips("Db;Tab\xff;;5", clips);  // not UTF-8: no clips, never a changed name
  EXPECT_TRUE(clips.empty());
  StrToDocumentClips("", clips);
  EXPECT_TRUE(clips.empty());
  EXPECT_EQ(DocumentClipsToStr({}), "");
}

TEST(DocumentClips, StreamFormIsLittleEndianUtf16AndReadsBack) {
  TDocumentClips clips = {Clip("", "", "", 0x01020304), Clip("Ž", "T", "", -1)};
  Ref<IStreamAdapter> s = DocumentClipsToStream(clips);
  EXPECT_EQ(s->GetPosition(), 0);
  std::string bytes = StreamBytes(s);
  // count, then an empty clip: three lengths of 0 (4 bytes each) and the Id.
  const char head[] = "\x02\x00\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x04\x03\x02\x01"
                      "\x01\x00\x00\x00" "\x7d\x01";  // "Ž" is U+017D
  ASSERT_GE(bytes.size(), sizeof head - 1);
  EXPECT_EQ(bytes.substr(0, sizeof head - 1), std::string(head, sizeof head - 1));
  EXPECT_EQ(bytes.size(), 4u + 16 + (4 + 2) + (4 + 2) + 4 + 4);

  TDocumentClips back;
  DocumentClipsFromStream(s, back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Id, 0x01020304);
  EXPECT_EQ(back[1].Table.DatabaseName, "Ž");
  EXPECT_EQ(back[1].Table.TableName, "T");
  EXPECT_EQ(back[1].Id, -1);
}

TEST(DocumentClips, DamagedStreamsAreRefusedAndLoseNothing) {
  std::string good = StreamBytes(DocumentClipsToStream({Clip("Db", "Tab", "", 5)}));
  const std::string cases[] = {
      "",                                     // no count
      std::string("\xff\xff\xff\x7f", 4),     // a count far beyond the data
      std::string("\xff\xff\xff\xff", 4),     // a negative count
      good.substr(0, good.size() - 1),        // the Id cut short
      good.substr(0, 4) + std::string("\x00\x00\x00\x40", 4) + good.substr(8),  // a length beyond the data
  };
  for (const std::string& c : cases) {
    TDocumentClips kept = {Clip("keep", "", "", 7)};
    EXPECT_THROW(DocumentClipsFromStream(StreamOf(c), kept), EReadError) << c.size();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Id, 7);
  }
}

}  // namespace
