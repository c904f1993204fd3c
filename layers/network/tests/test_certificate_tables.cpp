// The decrees, approvals and certificates of the street network on the engine: the ordered lists
// of one object, their replacement recorded in the change archive, the clearing by type, the
// certificates' numbering, look-ups and display values.
#include <gtest/gtest.h>

#include "layers/network/S_CertificateFile.h"
#include "layers/network/S_DecreeFile.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

using TIds = std::vector<std::uint32_t>;

class ArchiveCounts : public tablestest::TTestArchive {
public:
  void MemoryDbArray(const Ref<IjivDataSource>&, const TGrfIdt&, const void*, int OldCount, const void*,
                     int NewCount) override {
    Arrays.emplace_back(OldCount, NewCount);
  }
  std::vector<std::pair<int, int>> Arrays;
};

class CertificateTables : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Reg->SetArchive(Counts);
    TJivError error;
    Decrees = TDecreeFile::Open("DATA", "StreetNet_Dcr", error);
    ASSERT_TRUE(Decrees) << JivErrorText(error);
    Approvals = TApprovalFile::Open("DATA", "StreetNet_Apr", error);
    ASSERT_TRUE(Approvals) << JivErrorText(error);
    Certificates = TCertificateFile::Open("DATA", "StreetNet_Cer", error);
    ASSERT_TRUE(Certificates) << JivErrorText(error);
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Decrees), Ref<IjivFile>(Approvals), Ref<IjivFile>(Certificates)})
      if (f) f->Close();
    Decrees = nullptr;
    Approvals = nullptr;
    Certificates = nullptr;
    StnFixture::TearDown();
  }
  Ref<ArchiveCounts> Counts = MakeRef<ArchiveCounts>();
  Ref<IDecreeFile> Decrees;
  Ref<IApprovalFile> Approvals;
  Ref<ICertificateFile> Certificates;
  const TGrfIdt LapA = TGrfIdt::Make(2, 10, 0, 1002);
  const TGrfIdt LapB = TGrfIdt::Make(2, 10, 0, 2003);
};

TEST_F(CertificateTables, TablesHaveTheirIdentities) {
  const struct {
    Ref<IjivFile> File;
    TjivFileType Type;
    std::uint8_t Major, Minor;
    int RecordSize;
  } tables[] = {{Decrees, ftStnDecree, 1, 1, 20}, {Approvals, ftStnApproval, 1, 0, 19},
                {Certificates, ftStnCertificate, 2, 1, 61}};
  for (const auto& t : tables) {
    const TjivTableInfo info = t.File->FetchTableInfo();
    EXPECT_EQ(info.FileType, t.Type) << t.File->FetchTableName();
    EXPECT_EQ(info.Version.Major, t.Major) << t.File->FetchTableName();
    EXPECT_EQ(info.Version.Minor, t.Minor) << t.File->FetchTableName();
    EXPECT_EQ(int(t.File->RecordSize()), t.RecordSize) << t.File->FetchTableName();
    EXPECT_EQ(info.Owner, Asc->Owner);
  }
}

TEST_F(CertificateTables, AnObjectsDecreesAreAnOrderedListPerType) {
  TIds ids{99};
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtCategory, ids));
  EXPECT_TRUE(ids.empty()) << "no decrees: true and an empty list";
  EXPECT_FALSE(Decrees->RecordExists(LapA, dtCategory));

  ASSERT_TRUE(Decrees->RecordsWrite(LapA, dtCategory, {7, 3, 12}));
  ASSERT_TRUE(Decrees->RecordsWrite(LapA, dtClass, {5}));
  ASSERT_TRUE(Decrees->RecordsWrite(LapB, dtCategory, {8}));
  EXPECT_EQ(Counts->Arrays, (std::vector<std::pair<int, int>>{{0, 3}, {0, 1}, {0, 1}}));
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtCategory, ids));
  EXPECT_EQ(ids, (TIds{7, 3, 12})) << "in the order given, not by identifier";
  EXPECT_TRUE(Decrees->RecordExists(LapA, dtClass));

  // Replaced: the old list's deletion and the new list's addition are archived.
  Counts->Arrays.clear();
  ASSERT_TRUE(Decrees->RecordsWrite(LapA, dtCategory, {3}));
  EXPECT_EQ(Counts->Arrays, (std::vector<std::pair<int, int>>{{3, 0}, {0, 1}}));
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtCategory, ids));
  EXPECT_EQ(ids, (TIds{3}));
  // An empty list deletes and adds nothing.
  Counts->Arrays.clear();
  ASSERT_TRUE(Decrees->RecordsWrite(LapA, dtCategory, {}));
  EXPECT_EQ(Counts->Arrays, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_FALSE(Decrees->RecordExists(LapA, dtCategory));
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtClass, ids));
  EXPECT_EQ(ids, (TIds{5})) << "the other type is left";

  // Clearing one type leaves the other.
  ASSERT_TRUE(Decrees->RecordsWrite(LapA, dtCategory, {1, 2}));
  ASSERT_TRUE(Decrees->Clear(TDecreeTypes{dtClass}));
  EXPECT_FALSE(Decrees->RecordExists(LapA, dtClass));
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtCategory, ids));
  EXPECT_EQ(ids, (TIds{1, 2}));
  EXPECT_TRUE(Decrees->RecordExists(LapB, dtCategory));
  ASSERT_TRUE(Decrees->Clear(TDecreeTypes{dtCategory, dtClass}));
  EXPECT_EQ(Decrees->RecordCount(), 0u);
}

TEST_F(CertificateTables, AnObjectsApprovalsAreAnOrderedList) {
  ASSERT_TRUE(Approvals->RecordsWrite(LapA, {4, 2}));
  ASSERT_TRUE(Approvals->RecordsWrite(LapB, {9}));
  TIds ids;
  EXPECT_TRUE(Approvals->RecordsRead(LapA, ids));
  EXPECT_EQ(ids, (TIds{4, 2}));
  ASSERT_TRUE(Approvals->RecordsDelete(LapA));
  EXPECT_TRUE(Approvals->RecordsRead(LapA, ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(Approvals->RecordsRead(LapB, ids));
  EXPECT_EQ(ids, (TIds{9}));
  EXPECT_TRUE(Approvals->RecordAdd({LapA, 5, 11}));
  EXPECT_FALSE(Approvals->RecordAdd({LapA, 5, 12})) << "one identifier a place in the list";
  EXPECT_TRUE(Approvals->Clear());
  EXPECT_EQ(Approvals->RecordCount(), 0u);
}

TEST_F(CertificateTables, CertificatesAreNumberedPerTypeAndFoundByIdOrReference) {
  EXPECT_EQ(Certificates->GetLastId(ctDecree), 1);
  TCertificateRec zero;
  zero.CertificateType = ctDecree;
  zero.Id = 0;
  zero.ReferenceNumber = "0/2026";
  ASSERT_TRUE(Certificates->RecordWrite(zero));
  EXPECT_EQ(Certificates->GetLastId(ctDecree), 1) << "identifier 0 lies outside the numbering";
  const struct {
    TCertificateType Type;
    std::uint32_t Id;
    const char* Reference;
  } made[] = {{ctDecree, 1, "OD/12/2026"}, {ctDecree, 4, "OD/15/2026"}, {ctApproval, 1, "OD/12/2026"}};
  for (const auto& m : made) {
    TCertificateRec r;
    r.CertificateType = m.Type;
    r.Id = m.Id;
    r.ReferenceNumber = m.Reference;
    r.Place = "Brno";
    ASSERT_TRUE(Certificates->RecordWrite(r)) << m.Id;
  }
  EXPECT_EQ(Certificates->GetLastId(ctDecree), 5);
  EXPECT_EQ(Certificates->GetLastId(ctApproval), 2);

  TCertificateRec read;
  ASSERT_TRUE(Certificates->RecordRead(ctDecree, "OD/15/2026", read));
  EXPECT_EQ(read.Id, 4u);
  ASSERT_TRUE(Certificates->RecordRead(ctApproval, 1u, read));
  EXPECT_EQ(read.ReferenceNumber, "OD/12/2026");
  read.Description = "Kolaudace chodníku";
  ASSERT_TRUE(Certificates->RecordWrite(read));
  ASSERT_TRUE(Certificates->RecordRead(ctApproval, 1u, read));
  EXPECT_EQ(read.Description, "Kolaudace chodníku");
  EXPECT_TRUE(Certificates->RecordExists(ctDecree, 4u));
  EXPECT_FALSE(Certificates->RecordExists(ctApproval, 4u));
  EXPECT_TRUE(Certificates->RecordExists(ctApproval, std::string("OD/12/2026")));
  EXPECT_FALSE(Certificates->RecordExists(ctApproval, std::string("OD/15/2026")));

  std::vector<TCertificateRec> recs;
  EXPECT_TRUE(Certificates->RecordsRead(ctDecree, {4, 2, 1}, recs));
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].ReferenceNumber, "OD/15/2026");
  EXPECT_EQ(recs[1].Id, 2u);
  EXPECT_EQ(recs[1].ReferenceNumber, "") << "one not found holds its type and identifier only";
  EXPECT_EQ(recs[2].ReferenceNumber, "OD/12/2026");

  EXPECT_TRUE(Certificates->RecordDelete(ctDecree, 4u));
  EXPECT_FALSE(Certificates->RecordDelete(ctDecree, 4u));
  ASSERT_TRUE(Certificates->Clear(TCertificateTypes{ctDecree}));
  EXPECT_FALSE(Certificates->RecordExists(ctDecree, 1u));
  EXPECT_TRUE(Certificates->RecordExists(ctApproval, 1u));
}

TEST_F(CertificateTables, CertificateColumnsShowTheirTexts) {
  Stn->Authorities = {{3, "Magistrát"}};
  Stn->Divisions = {{8, "Odbor dopravy"}};
  TJivError error;
  {
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "StreetNet_Cer_Doc", "", true, error);
    ASSERT_TRUE(links) << JivErrorText(error);
    ASSERT_TRUE(links->AddLink(CertificateDocIdt(ctApproval, 6), {"", 1}));
    ASSERT_TRUE(links->AddLink(CertificateDocIdt(ctDecree, 6), {"", 2}));
    links->Close();
  }
  Certificates->Close();
  Certificates = TCertificateFile::Open("DATA", "StreetNet_Cer", error);
  ASSERT_TRUE(Certificates);
  TCertificateRec r;
  r.CertificateType = ctApproval;
  r.Id = 6;
  r.ReferenceNumber = "K/1";
  r.Authority = 3;
  r.Division = 8;
  r.History = {46000, 1, 46001, 2};
  ASSERT_TRUE(Certificates->RecordWrite(r));
  const Ref<IjivDataSource> ds = Certificates->FetchDataSource();
  std::vector<std::uint8_t> buf(std::size_t(ds->GetRecordSize()), 0);
  ds->SetActiveIndex("Id");
  ds->First();
  ASSERT_TRUE(ds->RecordRead(buf.data(), true));
  const struct {
    const char* Column;
    const char* Text;
  } cases[] = {{"CertificateType", "Kolaudace"}, {"Authority", "Magistrát"}, {"Division", "Odbor dopravy"},
               {"CreationUser", "Novák"},        {"UpdateUser", "Dvořák"},    {"Documents", "1"},
               {"ReferenceNumber", "K/1"}};
  for (const auto& c : cases) EXPECT_EQ(ds->GetValueAsString(buf.data(), c.Column), c.Text) << c.Column;
  ds->RecordNull(buf.data());
}

}  // namespace
}  // namespace korvi::stntest

namespace korvi::stntest {
namespace {

// A decree table of the first version, which had no order, holding the rows in this order.
struct TOlderDecree {
  TGrfIdt Idt;
  int Type;
  std::uint32_t Id;
};
void MakeOlderDecrees(const Ref<IjivManager>& Mgr, const std::string& Name, const std::vector<TOlderDecree>& Rows) {
  const TjivFields older = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
      TjivField::Make("DecreeType", "", jivByte, 0, fmData, "Typ rozhodnutí"),
      TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
  });
  const TjivIndices olderIndices = MakeJivIndices({
      TjivIndex::Make("Id", "Kind;Level;Specif;Number;DecreeType", "Identifikátor", true, false, false, false),
  });
  TjivTableInfo info = TDecreeFile::TableInfo();
  info.Version.Make(1, 0);
  info.RecordSize = 16;
  Ref<IjivTable> old = Mgr->TableOpen("eng", "DATA", Name, "", older, olderIndices, info,
                                      TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr);
  ASSERT_TRUE(old) << Mgr->LastErrorStr();
  std::vector<std::uint8_t> rec(std::size_t(old->GetRecordSize()), 0);
  for (const TOlderDecree& r : Rows) {
    old->SetValue(rec.data(), "Kind", TjivValue(int(r.Idt.Kind)));
    old->SetValue(rec.data(), "Level", TjivValue(int(r.Idt.Level)));
    old->SetValue(rec.data(), "Number", TjivValue(r.Idt.Number));
    old->SetValue(rec.data(), "DecreeType", TjivValue(r.Type));
    old->SetValue(rec.data(), "Id", TjivValue(std::int64_t(r.Id)));
    ASSERT_TRUE(old->RecordAdd(rec.data())) << old->LastErrorStr();
  }
  old->Close();
}

// A decree table of the first version had no order: converted, the decrees of one object and type
// are numbered 0, 1, 2 ... in the order they were stored (all 0 would break the unique key).
TEST_F(CertificateTables, AnOlderDecreeTableIsNumberedInStoredOrder) {
  Decrees->Close();
  Decrees = nullptr;
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", "StreetNet_Dcr"));
  MakeOlderDecrees(Mgr, "StreetNet_Dcr",
                   {{LapA, dtCategory, 9}, {LapA, dtCategory, 4}, {LapA, dtClass, 6}, {LapB, dtCategory, 2},
                    {LapA, dtCategory, 7}});
  TJivError error;
  // Without restructuring an older table is refused; the named session's form restructures.
  EXPECT_FALSE(TDecreeFile::Open("DATA", "StreetNet_Dcr", error));
  Decrees = TDecreeFile::Open("eng", "DATA", "StreetNet_Dcr", 77, "Zeleň", {}, error);
  ASSERT_TRUE(Decrees) << JivErrorText(error);
  EXPECT_EQ(Decrees->FetchTableInfo().Version.Minor, 1);
  TIds ids;
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtCategory, ids));
  EXPECT_EQ(ids, (TIds{9, 4, 7}));
  EXPECT_TRUE(Decrees->RecordsRead(LapA, dtClass, ids));
  EXPECT_EQ(ids, (TIds{6}));
  EXPECT_TRUE(Decrees->RecordsRead(LapB, dtCategory, ids));
  EXPECT_EQ(ids, (TIds{2}));
  EXPECT_EQ(Decrees->RecordCount(), 5u);
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", TDecreeFile::ConversionCopyName("StreetNet_Dcr")))
      << "the copy goes once the decrees are back";
}

}  // namespace
}  // namespace korvi::stntest

namespace korvi::stntest {
namespace {

// A conversion that stopped after the table was emptied left the decrees in the copy: the next
// opening takes them from there.
TEST_F(CertificateTables, AStoppedConversionResumesFromTheCopy) {
  Decrees->Close();
  Decrees = nullptr;
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", "StreetNet_Dcr"));
  MakeOlderDecrees(Mgr, "StreetNet_Dcr", {});
  MakeOlderDecrees(Mgr, TDecreeFile::ConversionCopyName("StreetNet_Dcr"),
                   {{LapB, dtClass, 3}, {LapB, dtClass, 1}});
  TJivError error;
  Decrees = TDecreeFile::Open("eng", "DATA", "StreetNet_Dcr", 77, "Zeleň", {}, error);
  ASSERT_TRUE(Decrees) << JivErrorText(error);
  TIds ids;
  EXPECT_TRUE(Decrees->RecordsRead(LapB, dtClass, ids));
  EXPECT_EQ(ids, (TIds{3, 1}));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", TDecreeFile::ConversionCopyName("StreetNet_Dcr")));
}

}  // namespace
}  // namespace korvi::stntest
