#pragma once
// A fixture with an empty document store "Doc" open in the test database, closed again after
// each test.

#include <gtest/gtest.h>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentSite.h"

namespace korvi::doctest {

class DocSiteFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Site);
  }
  void TearDown() override {
    if (Site) Site->Close();
    Site = nullptr;
    tablestest::TablesFixture::TearDown();
  }

  Ref<TDocumentSiteFile> Site;
};

}  // namespace korvi::doctest
