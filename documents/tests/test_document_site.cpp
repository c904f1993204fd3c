// The document store on the engine: content round trips of every size class, the stored form
// (part sizes, packing by type, the running checksum), refusals, replacing and deleting content,
// names, duplicates and topics.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/R_DocFiles.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentSite.h"
#include "rtl/StringViewStream.h"
#include "ui/T_CollisionDlg.h"

using namespace korvi;

// These tests run on the engine in this process, never on a server of their own.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace {

std::string Bytes(std::size_t n, unsigned seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % alphabet);
  return s;
}

std::unique_ptr<TMemoryStream> StreamOf(const std::string& s) {
  auto m = std::make_unique<TMemoryStream>();
  if (!s.empty()) m->Write(s.data(), static_cast<std::int64_t>(s.size()));
  return m;
}

std::string ContentOf(TDocumentSiteFile& Site, std::int32_t DocId, TReadResult* Result = nullptr) {
  TMemoryStream out;
  const TReadResult r = Site.ReadDocData(DocId, out);
  if (Result) *Result = r;
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
}

class DocumentSite : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Site) << Mgr->LastErrorStr();
  }
  void TearDown() override {
    if (Site) Site->Close();
    Site = nullptr;
    tablestest::TablesFixture::TearDown();
  }
  TReadResult Write(std::int32_t Id, const std::string& Name, const std::string& Content,
                    std::int32_t Topic = 0) {
    TDocumentSiteRec rec;
    rec.DocId = Id;
    rec.Topic = Topic;
    rec.SourceName = Name;
    rec.DocType = DocumentTypeOfFile(Name);
    rec.Caption = "popis " + Name;
    auto data = StreamOf(Content);
    return Site->WriteDoc(rec, *data);
  }
  std::vector<TDocumentPartRec> Parts(std::int32_t Id) {
    std::vector<TDocumentPartRec> out;
    TDocumentPartRec p;
    for (int i = 0; Site->ReadPart(Id, i, p); ++i) out.push_back(p);
    return out;
  }
  Ref<TDocumentSiteFile> Site;
};

}  // namespace

TEST_F(DocumentSite, ContentRoundTripsByteForByteAndIsStoredInCheckedParts) {
  const std::size_t K = DocumentPartSize;
  const struct { const char* Name; std::size_t Size; int Alphabet; } cases[] = {
      {"jeden.txt", 1, 256},          {"abc.pdf", 3, 256},           {"pod.pdf", K - 1, 16},
      {"presne.jpg", K, 256},         {"nad.txt", K + 1, 4},         {"dva.mp3", 2 * K + 1, 256},
      {"nahodny.bin", K + 1, 256},    {"odkaz.url", K - 1, 256},
  };
  std::int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string content = c.Size == 3 ? std::string("abc") : Bytes(c.Size, static_cast<unsigned>(c.Size), c.Alphabet);
    ASSERT_EQ(Write(++id, c.Name, content), lrOK) << Site->LastErrorStr();
    TReadResult r;
    EXPECT_EQ(ContentOf(*Site, id, &r), content);
    EXPECT_EQ(r, lrOK) << Site->LastErrorStr();

    TDocumentSiteRec head;
    ASSERT_TRUE(Site->ReadHead(id, head));
    EXPECT_EQ(head.Size, static_cast<std::int64_t>(c.Size));
    EXPECT_EQ(head.Crc, DocumentChecksum(0, content));
    EXPECT_EQ(head.SourceName, c.Name);
    const auto parts = Parts(id);
    ASSERT_EQ(static_cast<int>(parts.size()), DocumentPartCount(static_cast<std::int64_t>(c.Size)));
    std::uint32_t running = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string plain = content.substr(i * K, K);
      running = DocumentChecksum(running, plain);
      EXPECT_EQ(parts[i].Crc, running) << i;
      EXPECT_EQ(parts[i].Compress, DocumentTypeCompressed(head.DocType)) << i;
      if (!parts[i].Compress) {
        EXPECT_EQ(parts[i].Data, plain) << i;
      }
    }
    if (c.Size == 3) {
      EXPECT_EQ(head.Crc, 0x024A0126u);
    }
  }
  EXPECT_EQ(Site->Count(), static_cast<std::int32_t>(std::size(cases)));

  // Every type, packed or stored as it is, at the edges of a part.
  for (int t = 0; t < DocumentTypeCount; ++t) {
    const auto type = static_cast<TDocumentType>(t);
    const std::string name = std::string("typ") + std::to_string(t) + DocumentTypeInfo(type).DefaultExt;
    ASSERT_EQ(DocumentTypeOfFile(name), type) << name;
    for (const std::size_t size : {std::size_t{1}, K - 1, K, K + 1}) {
      SCOPED_TRACE(testing::Message() << name << ", " << size << " B");
      const std::string content = Bytes(size, static_cast<unsigned>(t * 7 + size), t % 2 ? 256 : 5);
      ASSERT_EQ(Write(++id, name, content), lrOK) << Site->LastErrorStr();
      TReadResult r;
      EXPECT_EQ(ContentOf(*Site, id, &r), content);
      EXPECT_EQ(r, lrOK) << Site->LastErrorStr();
      const auto parts = Parts(id);
      ASSERT_EQ(static_cast<int>(parts.size()), DocumentPartCount(static_cast<std::int64_t>(size)));
      EXPECT_EQ(parts.back().Compress, DocumentTypeCompressed(type));
      EXPECT_EQ(parts.back().Crc, DocumentChecksum(0, content));
    }
  }
}

TEST_F(DocumentSite, RefusalsLeaveTheStoreAsItWas) {
  ASSERT_EQ(Write(5, "a.txt", "obsah"), lrOK);
  // A number that exists and an empty content are refused.
  EXPECT_EQ(Write(5, "b.txt", "jiný obsah"), lrError);
  EXPECT_EQ(Site->LastErrorStr(), "dokument 5 je již obsazen");
  EXPECT_EQ(ContentOf(*Site, 5), "obsah");
  EXPECT_EQ(Write(6, "c.txt", ""), lrError);
  EXPECT_EQ(Site->LastErrorStr(), "obsah dokumentu 6 je prázdný");
  EXPECT_FALSE(Site->Exists(6));
  TDocumentSiteRec head;
  EXPECT_FALSE(Site->ReadHead(77, head));
  EXPECT_EQ(Site->LastErrorStr(), "Nenalezena hlavička dokumentu 77");

  // An interrupted write removes the whole document.
  TDocumentSiteRec rec;
  rec.DocId = 8;
  rec.SourceName = "velky.bin";
  auto data = StreamOf(Bytes(3 * DocumentPartSize, 1));
  EXPECT_EQ(Site->WriteDoc(rec, *data, [](int Step, int, bool& Abort) { Abort = Step == 2; }), lrAbort);
  EXPECT_FALSE(Site->Exists(8));
  EXPECT_TRUE(Parts(8).empty());
}

// Reading appends the content at the stream's position whatever the stream holds: a memory
// stream is given room for the whole content first, any other stream grows as it is written.
TEST_F(DocumentSite, ContentIsReadAtTheStreamsPositionKeepingWhatItHolds) {
  const std::size_t K = DocumentPartSize;
  const std::string held = Bytes(K + 3, 21);
  std::int32_t id = 0;
  for (const char* name : {"ulozeny.jpg", "baleny.txt"})
    for (const std::size_t size : {std::size_t{1}, K - 1, K, K + 1, 3 * K + 7}) {
      SCOPED_TRACE(testing::Message() << name << ", " << size << " B");
      const std::string content = Bytes(size, static_cast<unsigned>(size + id), 11);
      ASSERT_EQ(Write(++id, name, content), lrOK) << Site->LastErrorStr();
      // At the end of what a memory stream holds, inside it (overwriting from there), and in a
      // stream that is not in memory.
      for (const std::size_t at : {held.size(), std::size_t{5}}) {
        auto out = StreamOf(held);
        out->SetPosition(static_cast<std::int64_t>(at));
        ASSERT_EQ(Site->ReadDocData(id, *out), lrOK) << Site->LastErrorStr();
        std::string want = held.substr(0, at) + content;
        if (want.size() < held.size()) want += held.substr(want.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->Memory()), static_cast<std::size_t>(out->Size())), want)
            << "at " << at;
        EXPECT_EQ(out->Position(), static_cast<std::int64_t>(at + size));
      }
      TStringStream text(held);
      text.SetPosition(static_cast<std::int64_t>(held.size()));
      ASSERT_EQ(Site->ReadDocData(id, text), lrOK) << Site->LastErrorStr();
      EXPECT_EQ(text.DataString(), held + content);
    }

  // A head whose last part is gone: the parts before it are read, the held bytes kept, and the
  // failure is reported.
  const std::string content = Bytes(3 * K + 7, 5);
  ASSERT_EQ(Write(++id, "bez_konce.jpg", content), lrOK) << Site->LastErrorStr();
  ASSERT_TRUE(Site->DeletePart(id, 3));
  auto out = StreamOf(held);
  out->SetPosition(out->Size());
  EXPECT_EQ(Site->ReadDocData(id, *out), lrError);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->Memory()), static_cast<std::size_t>(out->Size())),
            held + content.substr(0, 3 * K));
}

// A stream not in memory, read in pieces as a file or a pipe gives them: Size() says how much
// there is, each read gives at most Piece bytes, and the bytes may end at Ends before the size.
class TPiecewiseStream : public TStream {
public:
  TPiecewiseStream(std::string Bytes, std::int64_t Piece, std::int64_t Ends)
      : FBytes(std::move(Bytes)), FPiece(Piece), FEnds(Ends) {}
  std::int64_t Read(void* Buffer, std::int64_t Count) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min({Count, FPiece, FEnds - FPos}));
    if (n > 0) std::memcpy(Buffer, FBytes.data() + FPos, static_cast<std::size_t>(n));
    FPos += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
    FPos = Origin == TSeekOrigin::soBeginning ? Offset : Origin == TSeekOrigin::soCurrent ? FPos + Offset : Size() + Offset;
    return FPos;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(FBytes.size()); }

private:
  std::string FBytes;
  std::int64_t FPiece, FEnds, FPos = 0;
};

TEST_F(DocumentSite, ContentFromAStreamReadInPiecesIsStoredWholeOrNotAtAll) {
  const std::int64_t K = DocumentPartSize;
  const std::string content = Bytes(static_cast<std::size_t>(3 * K + 7), 31, 7);
  const struct { const char* Name; std::int64_t Piece, Ends; bool Whole; } cases[] = {
      {"kusy.jpg", 1000, 3 * K + 7, true},    {"kusy.txt", 4093, 3 * K + 7, true},
      {"naraz.jpg", 4 * K, 3 * K + 7, true},  {"konec_dilu.jpg", 1000, 2 * K, false},
      {"uprostred.txt", 777, K + 5, false},   {"posledni_bajt.jpg", 4 * K, 3 * K + 6, false},
      {"nic.txt", 1000, 0, false},
  };
  std::int32_t id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocumentSiteRec rec;
    rec.DocId = ++id;
    rec.SourceName = c.Name;
    rec.DocType = DocumentTypeOfFile(c.Name);
    TPiecewiseStream in(content, c.Piece, c.Ends);
    const TReadResult r = Site->WriteDoc(rec, in);
    if (c.Whole) {
      ASSERT_EQ(r, lrOK) << Site->LastErrorStr();
      EXPECT_EQ(ContentOf(*Site, id), content);
      TDocumentSiteRec head;
      ASSERT_TRUE(Site->ReadHead(id, head));
      EXPECT_EQ(head.Size, 3 * K + 7);
      EXPECT_EQ(head.Crc, DocumentChecksum(0, content));
    } else {
      // A content that ends early leaves no head and no part behind, and the number is free.
      EXPECT_EQ(r, lrError);
      EXPECT_FALSE(Site->Exists(id));
      EXPECT_TRUE(Parts(id).empty());
      EXPECT_EQ(Write(id, c.Name, "znovu"), lrOK) << Site->LastErrorStr();
      EXPECT_EQ(ContentOf(*Site, id), "znovu");
    }
  }
}

TEST_F(DocumentSite, DamagedPartsAreReported) {
  const std::string content = Bytes(DocumentPartSize + 100, 4, 8);
  ASSERT_EQ(Write(1, "d.txt", content), lrOK);
  ASSERT_EQ(Write(2, "e.jpg", content), lrOK);
  // A wrong byte in a stored picture part fails the checksum; garbage in a packed part fails
  // unpacking; a part checksum of 0 is not checked.
  TDocumentPartRec p;
  ASSERT_TRUE(Site->ReadPart(2, 1, p));
  ASSERT_TRUE(Site->DeletePart(2, 1));
  p.Data[7] ^= 1;
  ASSERT_TRUE(Site->AddPart(p));
  TReadResult r;
  const std::string got = ContentOf(*Site, 2, &r);
  EXPECT_EQ(r, lrError);
  EXPECT_EQ(Site->LastErrorStr(), "Chyba kontrolního součtu dokumentu 2");
  EXPECT_EQ(got.substr(0, DocumentPartSize), content.substr(0, DocumentPartSize));  // earlier parts stay

  ASSERT_TRUE(Site->DeletePart(2, 1));
  p.Crc = 0;
  ASSERT_TRUE(Site->AddPart(p));
  ContentOf(*Site, 2, &r);
  EXPECT_EQ(r, lrOK);

  ASSERT_TRUE(Site->ReadPart(1, 0, p));
  ASSERT_TRUE(Site->DeletePart(1, 0));
  p.Data = "not a zlib stream";
  ASSERT_TRUE(Site->AddPart(p));
  ContentOf(*Site, 1, &r);
  EXPECT_EQ(r, lrError);
  EXPECT_EQ(Site->LastErrorStr(), "Chyba při dekompresi části dokumentu  1");

  // A part that unpacks to more than its share of the size is refused, not believed.
  ASSERT_TRUE(Site->ReadPart(1, 1, p));
  ASSERT_TRUE(Site->DeletePart(1, 1));
  ASSERT_TRUE(CompressDocumentPart(std::string(DocumentPartSize, 'x'), p.Data));
  ASSERT_TRUE(Site->AddPart(p));
  ASSERT_TRUE(Site->ReadPart(1, 0, p));
  ASSERT_TRUE(Site->DeletePart(1, 0));
  ASSERT_TRUE(CompressDocumentPart(content.substr(0, DocumentPartSize), p.Data));
  ASSERT_TRUE(Site->AddPart(p));
  ContentOf(*Site, 1, &r);
  EXPECT_EQ(r, lrError);
  EXPECT_EQ(Site->LastErrorStr(), "Chyba při dekompresi části dokumentu  1");
}

TEST_F(DocumentSite, ModifyDocReplacesContentUnderTheSameNumber) {
  const std::string first = Bytes(2 * DocumentPartSize + 5, 7, 16);
  ASSERT_EQ(Write(3, "zprava.pdf", first), lrOK);
  ASSERT_EQ(Write(4, "jina.pdf", "nedotčeno"), lrOK);
  const struct { const char* What; std::string Content; } steps[] = {
      {"fewer parts", Bytes(DocumentPartSize - 1, 8)},
      {"more parts", Bytes(3 * DocumentPartSize + 1, 9, 8)},
      {"one byte", "z"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.What);
    TDocumentSiteRec head;
    ASSERT_TRUE(Site->ReadHead(3, head));
    head.Caption = s.What;
    auto data = StreamOf(s.Content);
    ASSERT_EQ(Site->ModifyDoc(head, *data), lrOK) << Site->LastErrorStr();
    EXPECT_EQ(ContentOf(*Site, 3), s.Content);
    ASSERT_TRUE(Site->ReadHead(3, head));
    EXPECT_EQ(head.Caption, s.What);
    EXPECT_EQ(head.Size, static_cast<std::int64_t>(s.Content.size()));
    EXPECT_EQ(head.History.UpdateUser, SysAdmin->User);
    EXPECT_EQ(static_cast<int>(Parts(3).size()), DocumentPartCount(head.Size));
    EXPECT_EQ(Site->Count(), 2);
  }
  EXPECT_EQ(ContentOf(*Site, 4), "nedotčeno");

  // Interrupted while writing: the old document stays whole and no temporary parts are left.
  TDocumentSiteRec head;
  ASSERT_TRUE(Site->ReadHead(3, head));
  auto data = StreamOf(Bytes(3 * DocumentPartSize, 2));
  EXPECT_EQ(Site->ModifyDoc(head, *data, [](int Step, int, bool& Abort) { Abort = Step == 3; }), lrAbort);
  EXPECT_EQ(ContentOf(*Site, 3), "z");
  int parts = 0;
  Site->PartTable()->ActivatePrimaryIndex();
  TJivFile::ReadRecords(pmNone, "", Site->PartTable(), "", false, rdForward, [&](void*) { ++parts; });
  EXPECT_EQ(parts, 2);  // "z" and "nedotčeno"

  auto empty = StreamOf("");
  EXPECT_EQ(Site->ModifyDoc(head, *empty), lrError);
  EXPECT_EQ(Site->LastErrorStr(), "obsah dokumentu zprava.pdf je prázdný");
}

TEST_F(DocumentSite, DeleteDocsRemovesHeadsAndPartsAndRecordsThem) {
  ASSERT_EQ(Write(1, "a.txt", Bytes(DocumentPartSize + 1, 1)), lrOK);
  ASSERT_EQ(Write(2, "b.txt", "b"), lrOK);
  Archive->Entries.clear();
  EXPECT_EQ(Site->DeleteDocs({1, 99}), lrOK);
  EXPECT_FALSE(Site->Exists(1));
  EXPECT_TRUE(Parts(1).empty());
  EXPECT_EQ(ContentOf(*Site, 2), "b");
  // Head zeroed, two parts deleted, zero head deleted: all under the document's identity.
  ASSERT_EQ(Archive->Entries.size(), 4u);
  for (const auto& e : Archive->Entries) {
    EXPECT_EQ(e.Idt.Kind, 143);
    EXPECT_EQ(e.Idt.Number, 1);
  }
  EXPECT_TRUE(Archive->Entries[1].HasOld && !Archive->Entries[1].HasNew);
  EXPECT_EQ(Archive->Entries[1].Table, "DocP");
}

TEST_F(DocumentSite, NamesDuplicatesAndTopics) {
  ASSERT_EQ(Write(1, "foto.jpg", "x"), lrOK);
  ASSERT_EQ(Write(2, "foto (2).jpg", "y"), lrOK);
  EXPECT_EQ(Site->UniqueDocName(0, "foto.jpg"), "foto (3).jpg");
  EXPECT_EQ(Site->UniqueDocName(0, "jiny.jpg"), "jiny.jpg");
  EXPECT_EQ(Site->UniqueDocName(5, "foto.jpg"), "foto.jpg");  // another topic
  const std::string longName = std::string(62, 'a') + ".jpg";
  ASSERT_EQ(Write(3, longName, "z"), lrOK);
  const std::string next = Site->UniqueDocName(0, longName);
  EXPECT_EQ(next, std::string(56, 'a') + " (2).jpg");
  EXPECT_EQ(next.size(), 64u);

  // Duplicates need the same checksum, size and bytes. "ab\x01" and "b" + char(0) + char(0x62)
  // style collisions are easy for Adler-32: these two differ but share the checksum and size.
  const std::string a("\x01\x00\x01", 3), b("\x00\x02\x00", 3);
  ASSERT_EQ(DocumentChecksum(0, a), DocumentChecksum(0, b));
  ASSERT_EQ(Write(10, "a.pdf", a), lrOK);
  TDocumentSiteRec dup;
  auto sb = StreamOf(b);
  EXPECT_FALSE(Site->FindDuplicate(0, DocumentChecksum(0, b), 3, *sb, dup));
  auto sa = StreamOf(a);
  ASSERT_TRUE(Site->FindDuplicate(0, DocumentChecksum(0, a), 3, *sa, dup));
  EXPECT_EQ(dup.DocId, 10);
  EXPECT_FALSE(Site->FindDuplicate(10, DocumentChecksum(0, a), 3, *sa, dup));  // itself is no duplicate

  EXPECT_EQ(Site->WriteTopic("A\\B\\C"), 3);
  EXPECT_EQ(Site->WriteTopic("A\\B\\C"), 3);
  EXPECT_EQ(Site->WriteTopic("A\\D"), 4);
  EXPECT_EQ(Site->WriteTopic(""), 0);
  EXPECT_EQ(Site->FindTopic("A\\B"), 2);
  EXPECT_EQ(Site->FindTopic(""), 0);
  EXPECT_EQ(Site->FindTopic("X"), -1);
  EXPECT_EQ(Site->ReadTopic(0, "výchozí"), "");
  EXPECT_EQ(Site->ReadTopic(99, "výchozí"), "výchozí");
  EXPECT_TRUE(Site->ModifyTopic(2, "A\\E"));
  EXPECT_EQ(Site->ReadTopic(2, ""), "A\\E");
  EXPECT_EQ(Site->ReadTopic(3, ""), "A\\B\\C");  // descendants keep their paths
  EXPECT_TRUE(Site->DeleteTopic(4));
  const auto topics = Site->ReadTopics();
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].Name, "A");
  EXPECT_EQ(topics[1].Name, "A\\B\\C");
  EXPECT_EQ(topics[2].Name, "A\\E");
}

// A synchronised copy holds heads without parts: the server is asked for each missing part.
TEST_F(DocumentSite, MissingPartsAreFetchedFromTheServerBoundedly) {
  const std::string content = Bytes(2 * DocumentPartSize + 3, 5);
  ASSERT_EQ(Write(1, "foto.jpg", content), lrOK);
  std::vector<TDocumentPartRec> stored = Parts(1);
  ASSERT_EQ(stored.size(), 3u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Site->DeletePart(1, i));
  Site->SyncBusyWaitMs = 200;
  Site->SyncMaxAttempts = 5;

  struct TServer {
    std::vector<int> Statuses;  // answers before the part is given; 0 gives it
    int Asked = 0;
  };
  auto answerWith = [&](TServer& S) {
    Site->SyncDownloadDocPart = [&, this](const std::string& Db, const std::string& Table, std::int32_t Id,
                                          std::int32_t PartNo, std::uint8_t& Status, std::string& Msg) {
      EXPECT_EQ(Db, "DATA");
      EXPECT_EQ(Table, "DocP");
      const int answer = S.Asked < static_cast<int>(S.Statuses.size()) ? S.Statuses[S.Asked] : 0;
      ++S.Asked;
      if (answer == 0) {
        Site->AddPart(stored[PartNo]);
        return true;
      }
      Status = static_cast<std::uint8_t>(answer);
      Msg = "projekt nenalezen";
      return false;
    };
  };
  const struct { const char* What; std::vector<int> Statuses; TReadResult Result; const char* Error; } cases[] = {
      {"server error", {1}, lrError, "Synchronizace: projekt nenalezen"},
      {"never answers", {3, 3, 3, 3, 3, 3}, lrError, "Synchronizace: server nedodal díl 0 dokumentu 1"},
      {"busy, then gives", {4, 3}, lrOK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TServer server{c.Statuses};
    answerWith(server);
    TReadResult r;
    const std::string got = ContentOf(*Site, 1, &r);
    EXPECT_EQ(r, c.Result);
    EXPECT_EQ(Site->LastErrorStr(), c.Error);
    if (c.Result == lrOK) {
      EXPECT_EQ(got, content);
      EXPECT_EQ(server.Asked, 2 + 3);  // two refusals for part 0, then one ask per part
    }
  }
  // Once fetched, the parts are local: nobody is asked.
  TServer none{{1}};
  answerWith(none);
  EXPECT_EQ(ContentOf(*Site, 1), content);
  EXPECT_EQ(none.Asked, 0);

  // The user interrupts the wait for a busy server.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Site->DeletePart(1, i));
  TServer busy{{4, 4, 4}};
  answerWith(busy);
  Site->SyncWaitProc = [](bool& Abort) { Abort = true; };
  TReadResult r;
  ContentOf(*Site, 1, &r);
  EXPECT_EQ(r, lrError);
  EXPECT_EQ(Site->LastErrorStr(), "Čekání na server přerušeno uživatelem");
  Site->SyncDownloadDocPart = nullptr;
  ContentOf(*Site, 1, &r);
  EXPECT_EQ(Site->LastErrorStr(), "Chyba pří čtení dílu dokumentu 1");
}

TEST_F(DocumentSite, CopyDocsToCarriesStoredPartsAndReplacesOnlyWhatDiffers) {
  TJivError err;
  Ref<TDocumentSiteFile> dest = TDocumentSiteFile::Open("eng", "DATA", "Cil", "", true, err);
  ASSERT_TRUE(dest);
  const std::string three = Bytes(2 * DocumentPartSize + 5, 31, 9), one = Bytes(1000, 32, 9);
  ASSERT_EQ(Write(1, "zprava.txt", three, Site->WriteTopic("Stromy\\Jaro")), lrOK);
  ASSERT_EQ(Write(2, "foto.jpg", one), lrOK);
  // A new number: the stored parts as they are, the topic path carried ("*") or the one given.
  ASSERT_EQ(Site->CopyDocsTo(*dest, "*", {1, 404}, csOverwrite), lrOK) << Site->LastErrorStr();
  ASSERT_EQ(Site->CopyDocTo(*dest, "Kopie", 2, csOverwrite), lrOK) << Site->LastErrorStr();
  EXPECT_EQ(ContentOf(*dest, 1), three);
  EXPECT_EQ(ContentOf(*dest, 2), one);
  EXPECT_FALSE(dest->Exists(404));
  TDocumentSiteRec h1, h2;
  ASSERT_TRUE(dest->ReadHead(1, h1));
  ASSERT_TRUE(dest->ReadHead(2, h2));
  EXPECT_EQ(dest->ReadTopic(h1.Topic, "?"), "Stromy\\Jaro");
  EXPECT_EQ(dest->ReadTopic(h2.Topic, "?"), "Kopie");
  const auto src = Parts(1);
  TDocumentPartRec p;
  for (std::size_t i = 0; i < src.size(); ++i) {
    ASSERT_TRUE(dest->ReadPart(1, static_cast<std::int32_t>(i), p));
    EXPECT_EQ(p.Data, src[i].Data) << i;
    EXPECT_EQ(p.Crc, src[i].Crc) << i;
  }

  // Existing numbers: kept, refused, or overwritten whatever the part counts on either side.
  auto destContent = [&](std::int32_t Id) { return ContentOf(*dest, Id); };
  Site->ClearDoc(1);
  Site->ClearDoc(2);
  ASSERT_EQ(Write(1, "zprava.txt", one), lrOK);
  ASSERT_EQ(Write(2, "foto.jpg", three), lrOK);
  EXPECT_EQ(Site->CopyDocsTo(*dest, "*", {1, 2}, csSkip), lrOK);
  EXPECT_EQ(destContent(1), three);
  EXPECT_EQ(Site->CopyDocsTo(*dest, "*", {1, 2}, csAbort), lrAbort);
  EXPECT_EQ(destContent(2), one);
  // Interrupted while the new parts are written: the destination's documents stay as they were.
  EXPECT_EQ(Site->CopyDocsTo(*dest, "*", {2}, csOverwrite, [](int Step, int, bool& Abort) { Abort = Step == 2; }),
            lrAbort);
  EXPECT_EQ(destContent(2), one);
  ASSERT_EQ(Site->CopyDocsTo(*dest, "*", {1, 2}, csOverwrite), lrOK) << Site->LastErrorStr();
  EXPECT_EQ(destContent(1), one);
  EXPECT_EQ(destContent(2), three);
  auto count = [&](std::int32_t Id) {
    int n = 0;
    for (const auto& k : dest->ReadPartKeys()) n += k.DocId == Id;
    return n;
  };
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(2), 3);
  EXPECT_EQ(dest->Count(), 2);

  // The same checksum and size: the head alone changes when the stored bytes are the same too,
  // and the content is replaced when they differ (Adler-32 collides easily).
  const std::string a("\x01\x00\x01", 3), b("\x00\x02\x00", 3);
  ASSERT_EQ(Write(5, "a.pdf", a), lrOK);
  ASSERT_EQ(Site->CopyDocTo(*dest, "*", 5, csOverwrite), lrOK);
  TDocumentSiteRec head;
  ASSERT_TRUE(Site->ReadHead(5, head));
  head.Caption = "nový popis";
  ASSERT_TRUE(Site->ModifyHead(head));
  ASSERT_EQ(Site->CopyDocTo(*dest, "*", 5, csOverwrite), lrOK);
  ASSERT_TRUE(dest->ReadHead(5, head));
  EXPECT_EQ(head.Caption, "nový popis");
  EXPECT_EQ(destContent(5), a);
  Site->ClearDoc(5);
  ASSERT_EQ(Write(5, "a.pdf", b), lrOK);
  ASSERT_EQ(Site->CopyDocTo(*dest, "*", 5, csOverwrite), lrOK);
  EXPECT_EQ(destContent(5), b);
  dest->Close();
}

TEST_F(DocumentSite, ClipboardStreamCarriesDocumentsToAnotherStore) {
  const std::string big = Bytes(DocumentPartSize + 1, 8, 20);
  ASSERT_EQ(Write(1, "../../tajne/zprava.txt", big), lrOK);
  ASSERT_EQ(Write(2, "foto.jpg", "jpeg bytes"), lrOK);
  ASSERT_EQ(Write(3, "hudba.mp3", "mp3 bytes"), lrOK);
  TMemoryStream clip;
  ASSERT_EQ(Site->WriteClips({1, 2, 3, 404}, clip), lrOK);

  TJivError err;
  Ref<TDocumentSiteFile> other = TDocumentSiteFile::Open("eng", "DATA", "Jina", "", true, err);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->WriteTopic("Import"), 1);
  ASSERT_EQ(Write(0 + 9, "uz-ulozeno.jpg", "x"), lrOK);  // in the source only: no effect
  std::vector<std::int32_t> ids;
  std::vector<std::string> skipped;
  clip.Seek(0, TSeekOrigin::soBeginning);
  ASSERT_EQ(other->PasteDocs(1, "", "vloženo", 0, clip, ids, AllDocumentTypes & ~DocumentTypeBit(dtAudio), csOverwrite,
                             &skipped), lrOK) << other->LastErrorStr();
  ASSERT_EQ(ids, (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0], "Nepodporovaný typ dokumentu dokumentu hudba.mp3!");
  TDocumentSiteRec head;
  ASSERT_TRUE(other->ReadHead(1, head));
  EXPECT_EQ(head.SourceName, "zprava.txt");  // a base name, whatever the stored name said
  EXPECT_EQ(head.Topic, 1);
  EXPECT_EQ(head.Comment, "vloženo");
  EXPECT_EQ(ContentOf(*other, 1), big);
  EXPECT_EQ(ContentOf(*other, 2), "jpeg bytes");

  // Pasted again: the numbers exist. Kept ("skip") returns them, and a changed content replaces.
  ASSERT_EQ(Write(20, "novy.jpg", "nový obsah"), lrOK);
  TMemoryStream clip2;
  ASSERT_EQ(Site->WriteClips({20}, clip2), lrOK);
  clip.Seek(0, TSeekOrigin::soBeginning);
  ASSERT_EQ(other->PasteDocs(0, "", "", 0, clip, ids, AllDocumentTypes, csSkip), lrOK);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(other->Count(), 3);
  clip.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_EQ(other->PasteDocs(0, "", "", 0, clip, ids, AllDocumentTypes, csAbort), lrAbort);
  // A new number with a content stored already gives the stored document.
  clip2.Seek(0, TSeekOrigin::soBeginning);
  ASSERT_EQ(other->PasteDocs(0, "", "", 0, clip2, ids, AllDocumentTypes, csSkip), lrOK);
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_EQ(Write(21, "dup.jpg", "jpeg bytes"), lrOK);
  TMemoryStream clip3;
  ASSERT_EQ(Site->WriteClips({21}, clip3), lrOK);
  clip3.Seek(0, TSeekOrigin::soBeginning);
  ASSERT_EQ(other->PasteDocs(0, "", "", 0, clip3, ids, AllDocumentTypes, csSkip), lrOK);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2}));
  EXPECT_FALSE(other->Exists(21));

  // Damaged streams: cut anywhere, or a count far beyond the bytes, end without a crash and
  // without inventing documents.
  const std::string whole(reinterpret_cast<const char*>(clip.Memory()), static_cast<std::size_t>(clip.Size()));
  for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{20}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    Ref<TDocumentSiteFile> fresh = TDocumentSiteFile::Open("eng", "DATA", "Rez" + std::to_string(cut), "", true, err);
    ASSERT_TRUE(fresh);
    auto part = StreamOf(whole.substr(0, cut));
    part->Seek(0, TSeekOrigin::soBeginning);
    const TReadResult r = fresh->PasteDocs(0, "", "", 0, *part, ids, AllDocumentTypes, csSkip);
    EXPECT_NE(r, lrAbort);
    EXPECT_LE(fresh->Count(), 2);
    for (const std::int32_t id : ids) EXPECT_EQ(ContentOf(*fresh, id), ContentOf(*Site, id));
    fresh->Close();
  }
  std::string lying = whole;
  lying[0] = '\x7F';
  lying[3] = '\x7F';
  auto s = StreamOf(lying);
  s->Seek(0, TSeekOrigin::soBeginning);
  Ref<TDocumentSiteFile> fresh = TDocumentSiteFile::Open("eng", "DATA", "Lez", "", true, err);
  EXPECT_EQ(fresh->PasteDocs(0, "", "", 0, *s, ids, AllDocumentTypes, csSkip), lrOK);
  EXPECT_EQ(fresh->Count(), 3);  // the three the stream holds, not two billion
  fresh->Close();
  other->Close();
}

TEST_F(DocumentSite, LoadDocAsksAboutNamesDuplicatesAndRefusesWhatItMust) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(Folder) / "vstup";
  fs::create_directories(dir);
  auto file = [&](const std::string& Name, const std::string& Content) {
    std::ofstream(dir / Name, std::ios::binary) << Content;
    return (dir / Name).string();
  };
  TDocumentLoadOptions opt;
  opt.Overwrite = csOverwrite;
  opt.AllowDuplicity = csInsert;
  std::int32_t id = -1;
  std::vector<std::string> said;
  const struct { const char* Name; const char* Content; TReadResult Result; bool Stored; const char* Message; } cases[] = {
      {"program.exe", "MZ", lrError, false, "je zakázaného typu!"},
      {"Program.BAT", "echo", lrError, false, "je zakázaného typu!"},
      {"kod.ex", "x", lrOK, true, nullptr},  // ".ex" only occurs inside "*.exe": whole extensions count
      {"zdroj.c", "int", lrOK, true, nullptr},
      {"bezpripony", "data", lrOK, true, nullptr},
      {"prazdny.txt", "", lrError, false, "je prázdný!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    said.clear();
    EXPECT_EQ(Site->LoadDoc(0, "", "", 0, file(c.Name, c.Content), id, opt, &said), c.Result);
    EXPECT_EQ(id != 0, c.Stored);
    if (c.Message) {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find(c.Message), std::string::npos) << said[0];
    }
    if (c.Stored) {
      EXPECT_EQ(ContentOf(*Site, id), c.Content);
    }
  }
  said.clear();
  EXPECT_EQ(Site->LoadDoc(0, "", "", 0, (dir / "chybi.txt").string(), id, opt, &said), lrOK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(said.at(0), "Dokument " + (dir / "chybi.txt").string() + " nenalezen!");

  // The name is in the topic: overwrite keeps the number, skip returns it, insert renames.
  const std::string z = file("zprava.txt", "první");
  std::int32_t first = 0;
  ASSERT_EQ(Site->LoadDoc(3, "Popis", "", 0, z, first, opt), lrOK);
  file("zprava.txt", "druhá verze");
  ASSERT_EQ(Site->LoadDoc(3, "", "", 0, z, id, opt), lrOK);
  EXPECT_EQ(id, first);
  EXPECT_EQ(ContentOf(*Site, first), "druhá verze");
  opt.Overwrite = csSkip;
  file("zprava.txt", "třetí");
  ASSERT_EQ(Site->LoadDoc(3, "", "", 0, z, id, opt), lrOK);
  EXPECT_EQ(id, first);
  EXPECT_EQ(ContentOf(*Site, first), "druhá verze");
  opt.Overwrite = csInsert;
  ASSERT_EQ(Site->LoadDoc(3, "", "", 0, z, id, opt), lrOK);
  TDocumentSiteRec head;
  ASSERT_TRUE(Site->ReadHead(id, head));
  EXPECT_EQ(head.SourceName, "zprava (2).txt");
  opt.Overwrite = csAbort;
  EXPECT_EQ(Site->LoadDoc(3, "", "", 0, z, id, opt), lrAbort);

  // A name longer than the stored field is stored shortened with its extension, and found again
  // by that name: loaded once more, the name question keeps the number.
  opt.Overwrite = csSkip;
  const std::string longName = file(std::string(70, 'd') + ".txt", "dlouhé jméno");
  std::int32_t longId = 0;
  ASSERT_EQ(Site->LoadDoc(4, "", "", 0, longName, longId, opt), lrOK) << Site->LastErrorStr();
  ASSERT_TRUE(Site->ReadHead(longId, head));
  EXPECT_EQ(head.SourceName, DocSourceName(longName));
  EXPECT_LE(head.SourceName.size(), 64u);
  EXPECT_EQ(head.SourceName.substr(head.SourceName.size() - 5), ").txt");
  ASSERT_EQ(Site->LoadDoc(4, "", "", 0, longName, id, opt), lrOK);
  EXPECT_EQ(id, longId);
  opt.Overwrite = csAbort;

  // The same content under another name: take the stored one, skip, or keep both.
  const int before = Site->Count();
  const std::string copy = file("kopie.txt", "druhá verze");
  opt.AllowDuplicity = csOverwrite;
  ASSERT_EQ(Site->LoadDoc(3, "", "", 0, copy, id, opt), lrOK);
  EXPECT_EQ(id, first);
  opt.AllowDuplicity = csSkip;
  ASSERT_EQ(Site->LoadDoc(3, "", "", 0, copy, id, opt), lrOK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(Site->Count(), before);
  opt.AllowDuplicity = csInsert;
  ASSERT_EQ(Site->LoadDoc(3, "", "", 0, copy, id, opt), lrOK);
  EXPECT_NE(id, first);
  EXPECT_EQ(Site->Count(), before + 1);

  // Too large for the limit (in KiB).
  opt.MaxDocumentSize = 1;
  said.clear();
  EXPECT_EQ(Site->LoadDoc(0, "", "", 0, file("velky.pdf", std::string(1025, 'v')), id, opt, &said), lrError);
  EXPECT_NE(said.at(0).find("je příliš veliký"), std::string::npos);
  EXPECT_EQ(Site->LoadDoc(0, "", "", 0, file("akorat.pdf", std::string(1024, 'v')), id, opt), lrOK);
  EXPECT_NE(id, 0);
}

TEST_F(DocumentSite, SaveDocWritesWholeFilesOnly) {
  namespace fs = std::filesystem;
  const std::string content = Bytes(DocumentPartSize + 9, 3, 10);
  TDocumentSiteRec rec;
  rec.DocId = 1;
  rec.SourceName = "zprava.txt";
  rec.DocType = dtTxt;
  rec.AcquisitionDate = 45000.5;
  auto data = StreamOf(content);
  ASSERT_EQ(Site->WriteDoc(rec, *data), lrOK);
  const fs::path dir = fs::path(Folder) / "vystup" / "vnoreny";
  auto slurp = [](const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto filesIn = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    return n;
  };

  std::string name = (dir / "zprava.txt").string();
  ASSERT_EQ(Site->SaveDoc(1, name, csOverwrite), lrOK) << Site->LastErrorStr();
  EXPECT_EQ(slurp(name), content);
  // Dated by the document: a second save of the same size and date writes nothing.
  const auto stamp = fs::last_write_time(name);
  { std::ofstream(name, std::ios::binary | std::ios::in) << "X"; }
  fs::last_write_time(name, stamp);
  ASSERT_EQ(Site->SaveDoc(1, name, csOverwrite), lrOK);
  EXPECT_EQ(slurp(name)[0], 'X');
  // Another size is overwritten; "skip" keeps; "insert" takes a new name beside it.
  { std::ofstream(name, std::ios::binary) << "jiný"; }
  ASSERT_EQ(Site->SaveDoc(1, name, csOverwrite), lrOK);
  EXPECT_EQ(slurp(name), content);
  { std::ofstream(name, std::ios::binary) << "jiný"; }
  ASSERT_EQ(Site->SaveDoc(1, name, csSkip), lrOK);
  EXPECT_EQ(slurp(name), "jiný");
  std::string other = name;
  ASSERT_EQ(Site->SaveDoc(1, other, csInsert), lrOK);
  EXPECT_NE(other, name);
  EXPECT_EQ(fs::path(other).parent_path(), dir);
  EXPECT_EQ(fs::path(other).extension(), ".txt");
  EXPECT_EQ(fs::path(other).stem().string().rfind("zprava(", 0), 0u) << other;  // the name stays recognisable
  EXPECT_EQ(slurp(other), content);
  EXPECT_EQ(Site->SaveDoc(1, name, csAbort), lrAbort);

  // Interrupted or damaged: the old file stays as it was and no temporary file is left.
  EXPECT_EQ(Site->SaveDoc(1, name, csOverwrite, [](int, int, bool& Abort) { Abort = true; }), lrAbort);
  EXPECT_EQ(slurp(name), "jiný");
  TDocumentPartRec p;
  ASSERT_TRUE(Site->ReadPart(1, 1, p));
  ASSERT_TRUE(Site->DeletePart(1, 1));
  p.Data = "poškozeno";
  ASSERT_TRUE(Site->AddPart(p));
  EXPECT_EQ(Site->SaveDoc(1, name, csOverwrite), lrError);
  EXPECT_EQ(slurp(name), "jiný");
  EXPECT_EQ(filesIn(), 2);
  EXPECT_EQ(Site->SaveDoc(99, name, csOverwrite), lrError);
}

TEST_F(DocumentSite, HeavyHundredMegabytesRoundTrip) {
  // 100 MB: half compressible text, half random (as a JPEG's entropy-coded data is).
  std::string content = Bytes(50u << 20, 5, 10);
  content += Bytes(50u << 20, 6);
  for (const char* name : {"velky.txt", "velky.jpg"}) {
    SCOPED_TRACE(name);
    const std::int32_t id = name[6] == 't' ? 1 : 2;
    ASSERT_EQ(Write(id, name, content), lrOK) << Site->LastErrorStr();
    TReadResult r;
    EXPECT_TRUE(ContentOf(*Site, id, &r) == content);
    EXPECT_EQ(r, lrOK);
  }
}

namespace {

// A stream over bytes kept elsewhere (no memory stream).
using TViewStream = TStringViewStream;

}  // namespace

// A part's stored bytes are read where the BLOB's memory stream holds them, and copied out of a
// stream of any other kind: the view of a memory stream is its memory, the other's bytes are the
// caller's copy, and no stream gives nothing.
TEST(DocumentRowStreams, StreamViewReadsAMemoryStreamWhereItLiesAndCopiesAnyOther) {
  const std::string bytes = Bytes(70000, 5);
  Ref<IStreamAdapter> mem = NewMemoryIStream();
  mem->GetStream()->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  std::string own;
  std::string_view v = docrow::StreamView(TjivValue(Ref<IStream>(mem)), own);
  EXPECT_EQ(v.data(), reinterpret_cast<const char*>(dynamic_cast<TMemoryStream*>(mem->GetStream())->Memory()));
  EXPECT_TRUE(own.empty());
  EXPECT_TRUE(v == bytes);  // not printed: 70 KB

  const TjivValue other(Ref<IStream>(new TStreamAdapter2(new TViewStream(bytes), TStreamOwnership::soOwned)));
  v = docrow::StreamView(other, own);
  EXPECT_EQ(v.data(), own.data());
  EXPECT_TRUE(v == bytes);

  EXPECT_TRUE(docrow::StreamView(TjivValue(), own).empty());
}
