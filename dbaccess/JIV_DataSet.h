#pragma once
// The data-set adapter: a read-only Qt item model over one data source of the database access
// layer, so that any table or query result can feed views and reports. Rows are fetched from
// the data source in portions as a view asks for them (canFetchMore/fetchMore), each row known
// by its bookmark; a few recent records are kept read. It also offers the cursor of a data set
// (First, Next, Prior, Last, Eof, Bof) and BLOB fields as streams.
//
// The adapter belongs to its data source (IjivDataSource::GetDataSet) and never changes data.

#include <QAbstractTableModel>
#include <QVariant>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "rtl/Stream.h"

namespace korvi {

// The field types of the data set, made from the layer's types.
enum TjivDataSetFieldType {
  dftAutoInc, dftBoolean, dftWord, dftInteger, dftSmallInt, dftLargeInt, dftFloat, dftDate,
  dftTime, dftDateTime, dftBytes, dftBlob, dftWideString, dftString
};

struct TjivDataSetField {
  std::string Name;
  TjivDataSetFieldType DataType = dftString;
  int Size = 0;
  std::string DisplayLabel;  // the data source field's caption
  int FieldNo = 0;           // the field's position in the data source
};

// The data-set field type of a layer field; false for types that get no field.
bool JivDataSetFieldType(const TjivField& Field, TjivDataSetFieldType& Type, int& Size);

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TjivDataSet;

// A BLOB field of the current record as a stream (reading only).
class TjivBlobStream : public TStream {
public:
  TjivBlobStream(TjivDataSet* DataSet, int Field, TBlobStreamMode Mode);
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t newSize) override;
  bool Empty() const { return !FStream; }

private:
  Ref<IStream> FStream;
  int FField;
  TBlobStreamMode FMode;
  TjivDataSet* FDataSet;
};

class TjivDataSet : public QAbstractTableModel {
public:
  // A custom role giving a field's value in its data-set form (QVariant of the field's type).
  static constexpr int ValueRole = Qt::UserRole + 1;

  explicit TjivDataSet(TjivDataSource* Source = nullptr);
  ~TjivDataSet() override;

  TjivDataSource* DataSource() const { return FDataSource; }
  // Binds the data set to a data source (closing it first) and opens it.
  void SetDataSource(TjivDataSource* Value);
  bool Active() const { return FCursorOpen; }
  void Open();
  void Close();

  const std::vector<TjivDataSetField>& Fields() const { return FFields; }
  int FieldIndex(const std::string& Name) const;
  int RecordCount() const;
  int RecordSize() const { return FRecordLength; }
  bool CanModify() const { return false; }

  // The cursor of the data set.
  void First();
  void Last();
  bool Next();   // false at the end: the cursor stays on the last record, Eof is set
  bool Prior();  // false at the beginning: the cursor stays on the first record, Bof is set
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  int RecNo() const { return FCurrent + 1; }  // 0 without records
  bool IsEmpty() const { return FRows.empty(); }

  // The value of a field of the current record in its data-set form; false for no value (Null,
  // no record, byte arrays, BLOBs).
  bool GetFieldData(int Field, QVariant& Value);
  // The data source's display text of a field of the current record.
  std::string DisplayText(int Field);
  // The record of the current row (its buffer stays the data set's); nullptr without one.
  const std::uint8_t* ActiveBuffer();
  TBytes Bookmark() const;
  bool GotoBookmark(const TBytes& Bookmark);
  bool BookmarkValid(const TBytes& Bookmark);
  std::unique_ptr<TjivBlobStream> CreateBlobStream(int Field, TBlobStreamMode Mode);

  // QAbstractItemModel.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex&, const QVariant&, int) override { return false; }
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Rows read from the data source in one portion.
  static constexpr int FetchPortion = 256;

private:
  friend class TjivBlobStream;
  // Reads up to Count further rows (their bookmarks); false when the data source ended.
  bool FetchRows(int Count);
  // The record buffer of a row, read when it is not kept; nullptr when it cannot be read.
  std::uint8_t* RowBuffer(int Row);
  void DropBuffers();
  QVariant ValueOf(int Row, int Field, bool Display);

  TjivDataSource* FDataSource = nullptr;
  bool FCursorOpen = false;
  int FRecordLength = 0;
  int FBookmarkSize = 0;
  std::vector<TjivDataSetField> FFields;
  std::vector<TBytes> FRows;  // bookmarks of the rows fetched so far
  bool FAllFetched = false;
  int FCurrent = -1;
  bool FEof = true;
  bool FBof = true;
  // Recently read records, most recent first.
  std::list<std::pair<int, std::vector<std::uint8_t>>> FBuffers;
  std::map<int, std::list<std::pair<int, std::vector<std::uint8_t>>>::iterator> FBufferOf;
};

// A BLOB value that stands for the content of a file: the database engine's back end fills the
// BLOB from the named file instead of copying bytes. It is never read or written as a stream.
class IFileLinkStream : public virtual IStream {
public:
  virtual std::string GetFileName() = 0;
};

class TFileLinkStream : public virtual IFileLinkStream, public virtual TInterfacedObject {
public:
  explicit TFileLinkStream(const std::string& FileName) : FFileName(FileName) {}
  std::string GetFileName() override { return FFileName; }
  HRESULT Read(void*, std::uint32_t, std::uint32_t*) override { return E_NOTIMPL; }
  HRESULT Write(const void*, std::uint32_t, std::uint32_t*) override { return E_NOTIMPL; }
  HRESULT Seek(std::int64_t, int, std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT SetSize(std::uint64_t) override { return E_NOTIMPL; }
  HRESULT Stat(TStatStg*, int) override { return E_NOTIMPL; }
  HRESULT Clone(Ref<IStream>&) override { return E_NOTIMPL; }

private:
  std::string FFileName;
};

}  // namespace korvi
