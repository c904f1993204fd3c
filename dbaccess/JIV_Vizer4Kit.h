#pragma once
// BLOB contents and batches through an engine cursor, shared by the engine back end's tables and
// query results (not part of the layer's interface).

#include <string>
#include <vector>

#include "dbaccess/JIV_Vizer4Engine.h"

namespace korvi {

class TjivVizerRecordKit {
public:
  static constexpr std::uint32_t kBlobBlock = 131072;

  static TnxErrorCode BlobReadStream(TnxAbstractCursor* C, std::int32_t Field, std::int64_t BlobNr, TStream& S);
  static void ReadBlobStreams(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                              const std::uint8_t* Rec, TVizerBlobStreams& Blobs,
                              const std::vector<std::string>* Names);
  static std::int64_t BlobNrOf(TnxFieldsDescriptor* Fields, std::int32_t Field, const std::uint8_t* Rec);
  static void BlobCreateForStream(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field,
                                  const Ref<IStream>& X, std::uint8_t* Rec);
  // Fresh: the BLOB was created for this write and holds nothing yet. TakenBack: the caller takes
  // the BLOB back itself when the write or what follows it is refused (the engine's
  // BlobWriteOver: inside a transaction the write needs no level of its own).
  static void BlobStoreStream(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field,
                              const Ref<IStream>& X, const std::uint8_t* Rec, bool Fresh, bool TakenBack = false);
  // A new BLOB in the field with the stream's contents in one call of the engine (BlobCreateWith:
  // inside a transaction no level of its own), for a caller that deletes it when what follows is
  // refused. False, with nothing made, for contents of more than one piece or a file link: those
  // go through BlobCreateForStream and BlobStoreStream.
  static bool BlobCreateWithStream(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field,
                                   const Ref<IStream>& X, std::uint8_t* Rec);
  static void BlobFreeField(TnxAbstractCursor* C, TnxFieldsDescriptor* Fields, std::int32_t Field, std::uint8_t* Rec);
  // Ms is the caller's stream, kept from batch to batch so that its memory is mapped once.
  static TVizerBatch ReadBatch(TnxAbstractCursor* C, const TjivFieldsInfo& Infos, bool WithBlobs, bool Forward,
                               int RecCount, bool Remote, void* Recs, int RecordSize, TnxMemoryStream& Ms,
                               const TVizerFieldPlan* Plan = nullptr);

  // Runs Work in a transaction of the database: a record with its BLOBs goes in whole or not at all.
  // Fail-safe, as the database's own transactions are: its commit goes through the folder's
  // journal (an engine that journals every commit does so anyway; an older one did not).
  template <class F>
  static void InTransaction(TnxAbstractDatabase* Db, F&& Work) {
    VizerCheckResult(Db->TransactionStart(true, false));
    try {
      Work();
    } catch (...) {
      Db->TransactionRollback();
      throw;
    }
    VizerCheckResult(Db->TransactionCommit());
  }
};

}  // namespace korvi
