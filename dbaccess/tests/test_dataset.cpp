// The data-set adapter: a read-only item model and data-set cursor over a data source.

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/R_Log.h"
#include "dbaccess/JIV_DataSet.h"
#include "dbaccess/tests/MemBackEnd.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::memtest;

namespace {

class DataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    Session = Ref<IjivSession>(new TMemSession("mem", stVizer4));
    Db = Session->DatabaseOpen("d");
    const TjivFields f = MakeJivFields({
        TjivField::Make("Nazev", "", jivUniString, 40, fmData, "Název ulice"),
        TjivField::Make("Den", "", jivDate, 0, fmData, "Den"),
        TjivField::Make("Cas", "", jivTime, 0, fmData, "Čas"),
        TjivField::Make("Pocet", "", jivWord32, 0, fmData, ""),
        TjivField::Make("Kod", "", jivByteArray, 2, fmData, ""),
        TjivField::Make("Foto", "", jivPicture, 0, fmData, ""),
        TjivField::Make("Pozn", "", jivAnsiText, 0, fmData, ""),
        TjivField::Make("Nic", "", jivUnknown, 0, fmData, ""),
    });
    ASSERT_TRUE(Db->TableCreate("T", "", f, {}, EmptyJivTableInfo, true, ""));
    T = Db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
    for (int i = 0; i < 600; ++i) {
      T->SetValue(rec.data(), "Nazev", TjivValue("Ulice " + std::to_string(i)));
      T->SetValue(rec.data(), "Den", TjivValue::FromDate(EncodeDate(2024, 3, 5) + i));
      T->SetValue(rec.data(), "Cas", TjivValue::FromDate(EncodeTime(8, 30, 15, 0)));
      T->SetValue(rec.data(), "Pocet", TjivValue(4000000000LL + i));
      T->SetValue(rec.data(), "Kod", TjivValue(TBytes{1, 2}));
      Ref<IStreamAdapter> s = NewMemoryIStream();
      s->GetStream()->WriteBuffer("img", 3);
      T->SetValue(rec.data(), "Foto", TjivValue(Ref<IStream>(s)));
      T->SetValue(rec.data(), "Pozn", TjivValue("žluť"));
      ASSERT_TRUE(T->RecordAdd(rec.data()));
    }
    T->RecordNull(rec.data());
  }
  void TearDown() override {
    T = nullptr;
    Db = nullptr;
    Session->Close();
  }
  Ref<IjivSession> Session;
  Ref<IjivDatabase> Db;
  Ref<IjivTable> T;
};

}  // namespace

TEST_F(DataSetTest, FieldsFollowTheLayerTypes) {
  TjivDataSet* ds = T->GetDataSet();
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(T->GetDataSet(), ds);  // made once, owned by the data source
  ASSERT_EQ(ds->Fields().size(), 7u);  // the unknown type gets no field
  EXPECT_EQ(ds->Fields()[0].DataType, dftWideString);
  EXPECT_EQ(ds->Fields()[0].Size, 40);
  EXPECT_EQ(ds->Fields()[0].DisplayLabel, "Název ulice");
  EXPECT_EQ(ds->headerData(0, Qt::Horizontal).toString().toStdString(), "Název ulice");
  EXPECT_EQ(ds->Fields()[3].DataType, dftInteger);
  EXPECT_EQ(ds->Fields()[4].DataType, dftBytes);
  EXPECT_EQ(ds->Fields()[5].DataType, dftBlob);
  EXPECT_EQ(ds->Fields()[6].DataType, dftString);
  EXPECT_FALSE(ds->CanModify());
  EXPECT_FALSE(ds->flags(ds->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(ds->setData(ds->index(0, 0), QString("x"), Qt::EditRole));

  TjivField f;
  TjivDataSetFieldType t;
  int size;
  f.DataType = jivAnsiChar;
  ASSERT_TRUE(JivDataSetFieldType(f, t, size));
  EXPECT_EQ(t, dftString);
  EXPECT_EQ(size, 1);
  f.DataType = jivUnused2;
  EXPECT_FALSE(JivDataSetFieldType(f, t, size));
}

TEST_F(DataSetTest, ModelFetchesRowsInPortions) {
  TjivDataSet* ds = T->GetDataSet();
  EXPECT_EQ(ds->rowCount(), TjivDataSet::FetchPortion);
  EXPECT_TRUE(ds->canFetchMore(QModelIndex()));
  while (ds->canFetchMore(QModelIndex())) ds->fetchMore(QModelIndex());
  EXPECT_EQ(ds->rowCount(), 600);
  EXPECT_EQ(ds->RecordCount(), 600);
  EXPECT_EQ(ds->data(ds->index(599, 0)).toString().toStdString(), "Ulice 599");
  EXPECT_EQ(ds->data(ds->index(1, 1)).toString().toStdString(), "06.03.2024");
  EXPECT_EQ(ds->data(ds->index(1, 1), Qt::EditRole).toDate(), QDate(2024, 3, 6));
  EXPECT_EQ(ds->data(ds->index(1, 2), Qt::EditRole).toTime(), QTime(8, 30, 15));
  EXPECT_EQ(ds->data(ds->index(2, 3), Qt::EditRole).toLongLong(), 4000000002LL);
  EXPECT_FALSE(ds->data(ds->index(0, 4), Qt::EditRole).isValid());
  EXPECT_EQ(ds->data(ds->index(0, 5)).toString().toStdString(), "<obr 3 B>");
}

TEST_F(DataSetTest, CursorStaysOnTheLastRecord) {
  TjivDataSet* ds = T->GetDataSet();
  ds->First();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_FALSE(ds->Prior());
  EXPECT_EQ(ds->RecNo(), 1);
  int n = 1;
  while (ds->Next()) ++n;
  EXPECT_EQ(n, 600);
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 600);
  EXPECT_EQ(ds->DisplayText(0), "Ulice 599");
  QVariant v;
  ASSERT_TRUE(ds->GetFieldData(1, v));
  EXPECT_EQ(v.toDate(), QDate(2024, 3, 5).addDays(599));
  EXPECT_FALSE(ds->GetFieldData(4, v));  // a byte array gives no value
  const TBytes mark = ds->Bookmark();
  ds->First();
  ASSERT_TRUE(ds->GotoBookmark(mark));
  EXPECT_EQ(ds->RecNo(), 600);
  EXPECT_TRUE(ds->BookmarkValid(mark));
  EXPECT_FALSE(ds->BookmarkValid(TBytes{}));
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 600);
}

TEST_F(DataSetTest, BlobStreamsReadOnly) {
  TjivDataSet* ds = T->GetDataSet();
  ds->First();
  auto photo = ds->CreateBlobStream(5, bmRead);
  ASSERT_FALSE(photo->Empty());
  EXPECT_EQ(photo->Size(), 3);
  char buf[8] = {};
  EXPECT_EQ(photo->Read(buf, 8), 3);
  EXPECT_EQ(std::string(buf, 3), "img");
  auto memo = ds->CreateBlobStream(6, bmRead);
  EXPECT_EQ(memo->Size(), 4);  // "žluť" in the ANSI code page

  const std::string log = ::testing::TempDir() + "jiv_dataset.log";
  std::remove(log.c_str());
  SetLogFileName(log);
  auto write = ds->CreateBlobStream(5, bmWrite);
  auto text = ds->CreateBlobStream(0, bmRead);
  SetLogFileName("");
  EXPECT_TRUE(write->Empty());
  EXPECT_EQ(write->Read(buf, 8), 0);
  EXPECT_TRUE(text->Empty());
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("TjivBlobStream: Not yet supported"), std::string::npos);
  EXPECT_NE(ss.str().find("TjivBlobStream: field type not supported (unistring)"), std::string::npos);

  Ref<IFileLinkStream> link = MakeRef<TFileLinkStream>("/data/foto.jpg");
  EXPECT_EQ(link->GetFileName(), "/data/foto.jpg");
  std::uint32_t got = 0;
  EXPECT_EQ(link->Read(buf, 1, &got), E_NOTIMPL);
}
