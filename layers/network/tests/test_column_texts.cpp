// The browsers' texts of the street network's column kinds, through the table layer's shared
// column routine once the register has given it its hook.
#include <gtest/gtest.h>

#include "dbaccess/tables/R_ColumnValues.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

class ColumnTexts : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Stn->Streets = {{5, "Lesní"}};
    Stn->Providers = {{1, "Technické služby"}};
    Stn->CommunicationTypes = {{3, "Obslužná"}};
    Stn->BuildingTypes = {{7, "Asfalt"}};
    Stn->NetTypes = {"0=A", "1=B", "2=C"};
    Stn->AuthorityLines = {"0=Magistrát", "1=Kraj"};
    Stn->DivisionLines = {"3=Odbor dopravy"};
    InstallStnColumnTexts();
  }
  void TearDown() override {
    RemoveStnColumnTexts();
    StnFixture::TearDown();
  }
  static std::string Text(TWizardDataType Type, const TjivValue& Stored) {
    TWizardField w;
    w.Name = "Sloupec";
    w.DataType = Type;
    TjivValue v = Stored;
    StoredProcedureValue(w, v);
    return v.IsNull() ? "<null>" : v.AsString();
  }
};

TEST_F(ColumnTexts, KindsShowTheRegistersTexts) {
  const struct {
    TWizardDataType Type;
    std::int64_t Stored;
    const char* Text;
  } cases[] = {
      {wtStreet, 5, "Lesní"},
      {wtStreet, 6, "6"},  // a street the layer does not know: its number
      {wtStnCommunicationClass, 3, "Silnice I. třídy"},
      {wtStnCommunicationClass, 14, "14"},
      {wtStnFunctionalClass, 6, "D2"},
      {wtStnFunctionalClass, 7, "7"},
      {wtStnStreetState, 1, "Výborný"},
      {wtStnStreetState, 6, ""},
      {wtStnStreetState, -1, ""},
      {wtStnProvider, 1, "Technické služby"},
      {wtStnProvider, 2, "2"},
      {wtStnCommunicationType, 3, "Obslužná"},
      {wtStnBuildingType, 7, "Asfalt"},
      {wtStnStreetNetType, 5, "A, C"},
      {wtStnStreetNetType, 0, ""},
      {wtStnAuthority, 3, "Magistrát, Kraj"},
      {wtStnDivision, 8, "Odbor dopravy"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.Type, TjivValue(c.Stored)), c.Text) << int(c.Type) << " " << c.Stored;
  // A null value stays null.
  EXPECT_EQ(Text(wtStreet, TjivValue::Null()), "<null>");
}

TEST_F(ColumnTexts, WithoutTheRegisterOrItsLayerTheStoredValueStays) {
  Reg->LayerMgr->Layers.clear();
  EXPECT_EQ(Text(wtStreet, TjivValue(std::int64_t(5))), "5");
  EXPECT_EQ(Text(wtStnProvider, TjivValue(std::int64_t(1))), "1");
  // The register's own lists need no layer.
  EXPECT_EQ(Text(wtStnFunctionalClass, TjivValue(std::int64_t(1))), "A");
  RemoveStnColumnTexts();
  Reg->LayerMgr->Layers[ltStn] = Stn;
  EXPECT_EQ(Text(wtStreet, TjivValue(std::int64_t(5))), "5");
  EXPECT_EQ(Text(wtStnFunctionalClass, TjivValue(std::int64_t(1))), "1");
  // Other kinds are not the register's.
  EXPECT_EQ(Text(wtStreetNumber, TjivValue(std::int64_t(5))), "5");
}

}  // namespace
}  // namespace korvi::stntest
