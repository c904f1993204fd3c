#pragma once
// The message numbers of the remote request catalogue (client and server share them).

#include <cstdint>

namespace korvi::nxmsg {

// Session.
constexpr std::uint32_t AliasGetList = 260, AliasAdd = 262, AliasDelete = 263, AliasModify = 264, AliasGetPath = 265,
                        CloseInactiveFolders = 273, CloseInactiveTables = 274, DatabaseOpen = 290,
                        GetRegisteredClassList = 305, PasswordAdd = 321, PasswordRemove = 322, PasswordRemoveAll = 323,
                        TransContextCreate = 337, SessionCreateInstance = 353, SessionTimeout = 496,
                        SessionFailed = 497, SessionFailedPermanent = 498;
// The option family: offset from the block's time-out message (0xF0): clear +3 ... list effective +8.
constexpr std::uint32_t OptClear = 3, OptSet = 4, OptGet = 5, OptGetEffective = 6, OptList = 7, OptListEffective = 8,
                        FreeOffset = 15;
constexpr std::uint32_t SessionBlock = 0x100, DatabaseBlock = 0x200, CursorBlock = 0x300, StatementBlock = 0x400,
                        TaskBlock = 0x500, TransContextBlock = 0x900;
constexpr std::uint32_t Timeout(std::uint32_t aBlock) { return aBlock + 0xF0; }
constexpr std::uint32_t Option(std::uint32_t aBlock, std::uint32_t aOffset) { return aBlock + 0xF0 + aOffset; }
constexpr std::uint32_t Free(std::uint32_t aBlock) { return aBlock + 0xFF; }

// CreateInstanceFor of the objects (the session's and each object kind's block + 0xE1).
constexpr std::uint32_t DatabaseCreateInstance = 609, CursorCreateInstance = 993, StatementCreateInstance = 1249,
                        TaskCreateInstance = 1505, TransContextCreateInstance = 2401;
// Database.
constexpr std::uint32_t TableBuild = 529, TableAddIndex = 533, TableChangePassword = 539, TableBackup = 540,
                        TableVerifyChecksum = 541, TableGetList = 547, TableAutoIncGet = 548, GetChangedTables = 550,
                        CursorOpen = 562, StatementAlloc = 577, StatementExecDirect = 578, GetFreespace = 593,
                        GetPath = 595;
constexpr std::uint32_t TablePack = 1810, TableRebuildIndex = 1811, TableRestructure = 1812, TableDropIndex = 1814,
                        TableRename = 1815, TableDelete = 1816, TableEmpty = 1817, TableRecover = 1818,
                        TableExists = 1825, TableGetDictionary = 1826;
// Cursor.
constexpr std::uint32_t SetToBegin = 769, SetToCursor = 770, SetToEnd = 771, SetToFilter = 772, GetBookmark = 785,
                        CompareBookmarks = 786, SetToBookmark = 787, RecNoGet = 790, RecNoSet = 791, RecordGet = 801,
                        RecordGetNext = 802, RecordGetPrior = 803, RecordInsert = 817, RecordModify = 818,
                        RecordDelete = 819, RecordIsLocked = 833, RecordLockRelease = 834, AutoIncGet = 849,
                        AutoIncSet = 850, FilterAddCustom = 865, FilterSetTimeout = 866, FilterActivate = 867,
                        FilterDeactivate = 868, FilterRemove = 869, KeyFilterAddCustom = 874,
                        KeyFilterActivate = 875, KeyFilterDeactivate = 876, KeyFilterRemove = 877, SetToKey = 883,
                        RecordGetForKey = 884, RangeReset = 885, RangeSet = 886, CompareKeys = 887,
                        SwitchToIndex = 888, RecordGetBatch = 897, RecordInsertBatch = 898, CopyRecords = 899,
                        DeleteRecords = 900, RecordGetBatchMax = 901, CopyRecordsEx = 902,
                        RecordInsertBatchInTrans = 903, RecordModifyWithBlobs = 904,
                        RecordsGetForKeys = 905, RecordsDeleteForKeys = 906, RecordsInsertEach = 907,
                        RecordsModifyForKeys = 908,
                        TableStreamWrite = 930,
                        TableStreamDelete = 933, TableStreamRead = 934, TableStreamGetList = 935,
                        TableIsLocked = 945, TableLockAcquire = 946, TableLockRelease = 947, Duplicate = 961,
                        ChangePassword = 962, GetRecordCount = 977, GetRecordCountAsync = 978,
                        GetRecordCountEx = 979;
// Statement, task.
constexpr std::uint32_t StmtPrepare = 1025, StmtExec = 1026, StmtSetParams = 1027, StmtGetParams = 1028;
constexpr std::uint32_t TaskGetStatusOld = 1281, TaskCancel = 1282, TaskGetStatus = 1283;
// BLOBs.
constexpr std::uint32_t BlobCreate = 2193, BlobCreateFile = 2194, BlobDelete = 2195, BlobFree = 2196,
                        BlobRead = 2197, BlobWrite = 2198, BlobTruncate = 2199, BlobGetLength = 2202;
// Transaction context.
constexpr std::uint32_t TransStart = 2305, TransStartWith = 2306, TransCommit = 2307, TransRollback = 2308,
                        TransCorrupted = 2309, TransGetLevel = 2310;

}  // namespace korvi::nxmsg
