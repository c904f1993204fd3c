#pragma once
// The base of the tests' selection doubles: every operation of a selection answers as an empty,
// unbound selection does; a double overrides what its test looks at.

#include "layers/grf/I_SelectFile.h"

namespace korvi {

class TSelectFileDouble : public virtual ISelectFile, public virtual TInterfacedObject {
public:
  TDateTime FetchLastUpdated() override { return 0; }
  std::string FetchSessionName() override { return {}; }
  std::string FetchDatabaseName() override { return {}; }
  std::string FetchGrfTableName() override { return {}; }
  std::string FetchGrfPassword() override { return {}; }
  std::string FetchTableName() override { return {}; }
  bool FetchClipped() override { return false; }
  void PutClipped(bool) override {}
  void Assign(const std::string&, const std::string&, const std::string&, const std::string&, bool) override {}
  int Count() override { return 0; }
  int LevelCount(std::uint16_t) override { return 0; }
  TGrfIdt ReadFirstIdt() override { return {}; }
  void Clear() override {}
  TMapRectF Rect(float Angle) override { return TMapRectF{{}, {}, Angle}; }
  TDroKinds GetIncludedKinds() override { return 0; }
  std::vector<std::uint16_t> GetIncludedLevels() override { return {}; }
  void Make(const TGrfIdts&) override {}
  void Insert(const TGrfIdt&, double) override {}
  void Delete(const TGrfIdt&) override {}
  void Invert(const TGrfIdt&) override {}
  bool Exists(const TGrfIdt&) override { return false; }
  double Clip(const TGrfIdt&) override { return 0; }
  void SetFilter(const TJivFullName&, const std::string&) override {}
  void InsertAll(const TJivFullName&, const std::string&) override {}
  void DeleteAll(const TJivFullName&, const std::string&) override {}
  void InvertAll(const TJivFullName&, const std::string&) override {}
  void Disjunction(const Ref<ISelectFile>&) override {}
  void Conjunction(const Ref<ISelectFile>&) override {}
  void Supplement(const Ref<ISelectFile>&) override {}
  void Negate(const Ref<ISelectFile>&) override {}
  TReadResult ReadIdts(TProgressMode, const std::string&, const std::string&, const TSelectReadProc&) override {
    return lrError;
  }
  TReadResult ReadRecords(TProgressMode, const std::string&, const std::string&, const TRecReadProc&) override {
    return lrOK;
  }
  TReadResult ReadObjects(TProgressMode, const std::string&, const std::string&, const TGrfReadProc&) override {
    return lrOK;
  }
  TReadResult ReadRecordsRect(TProgressMode, const std::string&, const TGrfKinds&, const std::vector<std::uint16_t>&,
                              const TMapRectF&, const TMapSpread&, const TRecReadProc&) override {
    return lrOK;
  }
  TReadResult ReadObjectsRect(TProgressMode, const std::string&, const TGrfKinds&, const std::vector<std::uint16_t>&,
                              const TMapRectF&, const TMapSpread&, const TGrfReadProc&) override {
    return lrOK;
  }
  Ref<IjivDataSource> DataSource() override { return nullptr; }
  int OutOfBounds(const TMapRectF&) override { return 0; }
  Ref<ISelectFile> Duplicate() override { return nullptr; }
};

}  // namespace korvi
