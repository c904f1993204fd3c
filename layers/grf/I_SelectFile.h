#pragma once
// ISelectFile: a selection of map objects of one graphic file. Each member is an identity with
// its clip value (the share of the object the selection stands for, 1 for the whole object).
// The members are a table of the engine in the graphic file's own database, so that filling a
// selection from a condition and combining two selections are single statements the engine runs.
//
// A selection is used in this order: created, bound to a graphic file (Assign, or opened on a
// stored table), filled, then read. A selection that holds no table is an empty one: the filling
// operations create the table first, the reading ones create nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "dbaccess/I_JIV.h"
#include "objects/T_GrfObject.h"
#include "rtl/DateTime.h"
#include "rtl/Interfaces.h"

namespace korvi {

// Receives a member's identity and its clip value.
using TSelectReadProc = std::function<void(const TGrfIdt& Idt, double Clip)>;

class ISelectFile : public virtual IInterface {
public:
  using TIdtReadProc = TSelectReadProc;

  virtual TDateTime FetchLastUpdated() = 0;
  virtual std::string FetchSessionName() = 0;
  virtual std::string FetchDatabaseName() = 0;
  virtual std::string FetchGrfTableName() = 0;
  virtual std::string FetchGrfPassword() = 0;
  // The open table's name; empty while the selection holds none.
  virtual std::string FetchTableName() = 0;
  virtual bool FetchClipped() = 0;
  virtual void PutClipped(bool Value) = 0;
  // Binds the selection to a graphic file; another session, database or graphic table drops the
  // members first. Open creates the table when there is none.
  virtual void Assign(const std::string& SessionName, const std::string& DatabaseName,
                      const std::string& GrfTableName, const std::string& GrfPassword, bool Open) = 0;
  virtual int Count() = 0;
  // Members of the level among the drawable kinds.
  virtual int LevelCount(std::uint16_t Level) = 0;
  // The member inserted first that is still present; the null identity when there is none.
  virtual TGrfIdt ReadFirstIdt() = 0;
  virtual void Clear() = 0;
  // The members' bounding rectangle at the angle.
  virtual TMapRectF Rect(float Angle) = 0;
  virtual TDroKinds GetIncludedKinds() = 0;
  virtual std::vector<std::uint16_t> GetIncludedLevels() = 0;
  // Replaces the members by the list (an empty list keeps them).
  virtual void Make(const TGrfIdts& Idt) = 0;
  virtual void Insert(const TGrfIdt& Idt, double Clip) = 0;
  virtual void Delete(const TGrfIdt& Idt) = 0;
  virtual void Invert(const TGrfIdt& Idt) = 0;
  virtual bool Exists(const TGrfIdt& Idt) = 0;
  // The member's clip value; 0 for an identity that is no member.
  virtual double Clip(const TGrfIdt& Idt) = 0;
  // The objects of Table that meet Filter (a stored filter text; empty for all): taken as the
  // members, added, removed or toggled.
  virtual void SetFilter(const TJivFullName& Table, const std::string& Filter) = 0;
  virtual void InsertAll(const TJivFullName& Table, const std::string& Filter) = 0;
  virtual void DeleteAll(const TJivFullName& Table, const std::string& Filter) = 0;
  virtual void InvertAll(const TJivFullName& Table, const std::string& Filter) = 0;
  // Union, intersection, difference and symmetric difference with another selection of the same
  // file; the other selection is not changed.
  virtual void Disjunction(const Ref<ISelectFile>& SelectFile) = 0;
  virtual void Conjunction(const Ref<ISelectFile>& SelectFile) = 0;
  virtual void Supplement(const Ref<ISelectFile>& SelectFile) = 0;
  virtual void Negate(const Ref<ISelectFile>& SelectFile) = 0;
  // The readers hand on the members in the order of insertion; lrAbort when the user stopped
  // the progress. Filter of ReadIdts is a filter of the selection's table, of ReadRecords and
  // ReadObjects a condition over the graphic table (as "Source").
  virtual TReadResult ReadIdts(TProgressMode Progress, const std::string& ProgressCaption,
                               const std::string& Filter, const TSelectReadProc& ReadProc) = 0;
  virtual TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption,
                                  const std::string& Filter, const TRecReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                  const std::string& Filter, const TGrfReadProc& ReadProc) = 0;
  // Restricted to the kinds and levels and to stored extents meeting Rect grown by the spread of
  // each kind; read level by level, kind by kind.
  virtual TReadResult ReadRecordsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                      const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                      const TMapRectF& Rect, const TMapSpread& Spread,
                                      const TRecReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjectsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                      const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                      const TMapRectF& Rect, const TMapSpread& Spread,
                                      const TGrfReadProc& ReadProc) = 0;
  // The open table for browsers (none while the selection holds no table).
  virtual Ref<IjivDataSource> DataSource() = 0;
  // Members lying wholly outside the rectangle.
  virtual int OutOfBounds(const TMapRectF& BoundRect) = 0;
  // A second selection on the same table: both see the same members until one replaces it.
  virtual Ref<ISelectFile> Duplicate() = 0;

  // The properties.
  TDateTime LastUpdated() { return FetchLastUpdated(); }
  std::string SessionName() { return FetchSessionName(); }
  std::string DatabaseName() { return FetchDatabaseName(); }
  std::string GrfTableName() { return FetchGrfTableName(); }
  std::string GrfPassword() { return FetchGrfPassword(); }
  std::string TableName() { return FetchTableName(); }
  bool Clipped() { return FetchClipped(); }
  void SetClipped(bool Value) { PutClipped(Value); }
};

}  // namespace korvi
