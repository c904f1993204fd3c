#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/R_Graphics.h"
#include "base/T_SharedRecords.h"
#include "base/T_TypeTables.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

// A schema that agrees with its outline: the outlined names, then further made-up fields.
TTableSchema SchemaFor(const TTableSchemaOutline& outline) {
  TTableSchema schema;
  for (int i = 0; i < outline.FieldCount; ++i) {
    const std::string name = i < static_cast<int>(outline.FieldNames.size())
                                 ? std::string(outline.FieldNames[static_cast<std::size_t>(i)])
                                 : "Extra" + std::to_string(i);
    schema.Fields.push_back(TjivField::Make(name, "", jivInt32, 0, fmData, name));
  }
  for (const TIndexOutline& index : outline.Indices)
    schema.Indices.push_back(TjivIndex::Make(std::string(index.Name),
                                             index.Definition.empty() ? std::string(index.Name)
                                                                      : std::string(index.Definition),
                                             "", false, false, false, false));
  while (static_cast<int>(schema.Indices.size()) < outline.IndexCount)
    schema.Indices.push_back(TjivIndex::Make("Ix" + std::to_string(schema.Indices.size()), "X", "", false,
                                             false, false, false));
  if (outline.ColumnCount >= 0)
    for (const TjivField& f : schema.Fields) {
      TWizardField column;
      column.Name = f.Name;
      schema.Columns.push_back(column);
    }
  return schema;
}

}  // namespace

TEST(TableSchemaOutlines, Invariants) {
  const auto& outlines = TableSchemaOutlines();
  EXPECT_EQ(outlines.size(), 39u);
  std::set<std::string_view> keys;
  for (const TTableSchemaOutline& o : outlines) {
    SCOPED_TRACE(std::string(o.Key));
    EXPECT_TRUE(keys.insert(o.Key).second);
    EXPECT_FALSE(o.Owner.empty());
    EXPECT_LE(static_cast<int>(o.FieldNames.size()), o.FieldCount);
    EXPECT_LE(static_cast<int>(o.Indices.size()), o.IndexCount);
    EXPECT_TRUE(o.ColumnCount == -1 || o.ColumnCount == o.FieldCount);  // one column per field
    std::set<std::string_view> fields(o.FieldNames.begin(), o.FieldNames.end());
    EXPECT_EQ(fields.size(), o.FieldNames.size());
    std::set<std::string_view> indexNames;
    for (const TIndexOutline& index : o.Indices) EXPECT_TRUE(indexNames.insert(index.Name).second);
  }
}

TEST(TableSchemaOutlines, CountsOfTheTables) {
  struct Case {
    const char* key;
    int fields, listed, indices, columns;
  };
  const Case cases[] = {
      {"GrfObject", 28, 28, 3, 28},    {"Lock", 11, 11, 2, 11},         {"CodeFile", 5, 5, 2, 5},
      {"CodeBook", 16, 16, 3, 16},     {"ArchiveAct", 17, 17, 4, 17},   {"ArchiveData", 15, 15, 2, 15},
      {"Selection", 27, 21, 2, 27},    {"DocumentObjectList", 21, 21, 8, -1},
      {"DocumentStore", 17, 13, 9, 17}, {"RoadSegment", 33, 33, 4, 33}, {"Junction", 15, 9, 2, 15},
      {"Village", 8, 8, 3, 8},         {"AddressPoint", 15, 15, 5, 15}, {"DrawingInfo", 10, 10, 1, -1},
      {"RasterTile", 8, 8, 2, -1},     {"ParcelLabel", 12, 12, 3, 12},  {"ParcelLabelWithName", 13, 13, 3, 13},
      {"PriceHistory", 36, 10, 6, 36}, {"Video", 28, 15, 8, 28},        {"SyncServerState", 22, 7, 1, -1},
      {"Values", 2, 2, 1, -1},
  };
  for (const Case& c : cases) {
    const TTableSchemaOutline* o = FindTableSchemaOutline(c.key);
    ASSERT_NE(o, nullptr) << c.key;
    EXPECT_EQ(o->FieldCount, c.fields) << c.key;
    EXPECT_EQ(static_cast<int>(o->FieldNames.size()), c.listed) << c.key;
    EXPECT_EQ(o->IndexCount, c.indices) << c.key;
    EXPECT_EQ(o->ColumnCount, c.columns) << c.key;
  }
  EXPECT_EQ(FindTableSchemaOutline("Neznama"), nullptr);
  const TTableSchemaOutline* grf = FindTableSchemaOutline("GrfObject");
  EXPECT_EQ(grf->FieldNames.front(), "Kind");
  EXPECT_EQ(grf->FieldNames.back(), "Clip");
  EXPECT_EQ(grf->Indices[1].Name, "Rect");
  EXPECT_EQ(grf->Indices[1].Definition, "Kind;Level;RectY1");
  // complete field lists hold every key field of their indices
  for (const TTableSchemaOutline& o : TableSchemaOutlines()) {
    if (static_cast<int>(o.FieldNames.size()) != o.FieldCount) continue;
    std::set<std::string> fields;
    for (auto f : o.FieldNames) fields.insert(std::string(f));
    for (const TIndexOutline& index : o.Indices) {
      std::string key(index.Definition);
      if (key.empty()) continue;
      for (std::size_t start = 0;;) {
        const std::size_t semi = key.find(';', start);
        const std::string part = key.substr(start, semi - start);
        EXPECT_TRUE(fields.count(part) || o.Key == "ParcelLabel") << o.Key << " " << part;
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    }
  }
}

TEST(TableSchemaRegistry, OwnerRegistersAgreeingSchemas) {
  EXPECT_EQ(FindTableSchema("CodeFile"), nullptr);
  for (const TTableSchemaOutline& o : TableSchemaOutlines())
    EXPECT_NO_THROW(RegisterTableSchema(o.Key, SchemaFor(o))) << o.Key;
  const TTableSchema* codeFile = FindTableSchema("CodeFile");
  ASSERT_NE(codeFile, nullptr);
  EXPECT_EQ(codeFile->Fields.size(), 5u);
  EXPECT_EQ(codeFile->Fields[3].Name, "Name");
}

TEST(TableSchemaRegistry, DisagreeingSchemasAreRefused) {
  const TTableSchemaOutline& lock = *FindTableSchemaOutline("Lock");
  EXPECT_THROW(RegisterTableSchema("Neznama", TTableSchema{}), Exception);

  TTableSchema fewer = SchemaFor(lock);
  fewer.Fields.pop_back();
  fewer.Columns.pop_back();
  EXPECT_THROW(RegisterTableSchema("Lock", fewer), Exception);

  TTableSchema swapped = SchemaFor(lock);
  std::swap(swapped.Fields[1], swapped.Fields[2]);
  std::swap(swapped.Columns[1], swapped.Columns[2]);
  try {
    RegisterTableSchema("Lock", swapped);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Schéma tabulky Lock nesouhlasí s jejím popisem: pole 2 je Level místo Kind");
  }

  TTableSchema wrongKey = SchemaFor(lock);
  wrongKey.Indices[0].Definition = "TableName;Kind";
  EXPECT_THROW(RegisterTableSchema("Lock", wrongKey), Exception);

  TTableSchema noColumns = SchemaFor(lock);
  noColumns.Columns.clear();
  EXPECT_THROW(RegisterTableSchema("Lock", noColumns), Exception);

  TTableSchema columnsOutOfOrder = SchemaFor(lock);
  std::swap(columnsOutOfOrder.Columns[0], columnsOutOfOrder.Columns[1]);
  EXPECT_THROW(RegisterTableSchema("Lock", columnsOutOfOrder), Exception);

  TTableSchema columnsWhereNone = SchemaFor(*FindTableSchemaOutline("Values"));
  TWizardField column;
  column.Name = "Name";
  columnsWhereNone.Columns.push_back(column);
  EXPECT_THROW(RegisterTableSchema("Values", columnsWhereNone), Exception);
}

TEST(CaptionLists, SizesAndValues) {
  EXPECT_EQ(DocumentTypeNames.size(), static_cast<std::size_t>(dtAudio) + 1);
  EXPECT_EQ(DocumentTypeNames[dtCalibration], "Calibration");
  EXPECT_EQ(DocumentTypeCaptions[dtUrl], "Odkaz na adresu url");
  EXPECT_EQ(DocumentTypeFilterCaptions[dtUrl], "Odkaz na www");
  EXPECT_EQ(DocumentTypeShortCaptions[dtHtml], "Web");
  EXPECT_EQ(DocumentTypeFileMasks[dtTxt], "*.txt;*.csv");
  // Every mask list is "*.ext" items joined by ";": a lost ";" would make two extensions one
  // that no file has (".xlam*.xla" once hid Excel add-ins).
  for (std::string_view masks : DocumentTypeFileMasks) {
    std::size_t from = 0;
    while (from <= masks.size()) {
      const std::size_t semi = std::min(masks.find(';', from), masks.size());
      const std::string_view item = masks.substr(from, semi - from);
      EXPECT_TRUE(item == "*.*" || (item.size() > 2 && item.substr(0, 2) == "*." &&
                                    item.find_first_of("*;", 2) == std::string_view::npos))
          << masks;
      from = semi + 1;
    }
  }
  EXPECT_EQ(DocumentTypeDefaultExts[dtUnknown], ".bin");
  EXPECT_EQ(DocumentTypeDefaultExts[dtAudio], "mp3");  // kept without the dot
  for (std::size_t i = 0; i < PictureKindMimeTypes.size(); ++i)
    EXPECT_EQ(PictureKindMimeTypes[i], ImageFormatMimeTypes[i]);
  EXPECT_EQ(PictureKindCaptions[ifEmf], "Rozšířený windows metafile");
  EXPECT_EQ(PictureKindOpenMasks[ifJpeg], "*.jpg;*.jpeg;*.jpe;*.jfif");
  EXPECT_EQ(RoadClassCaptions[5], " Silnice III. třídy");  // the leading blank is kept
  EXPECT_EQ(JunctionCharacterNames.size(), JunctionCharacterCaptions.size());
  EXPECT_EQ(JunctionCharacterNames[13], "9");
  EXPECT_EQ(JunctionCharacterCaptions[14], "Hranice okresu");
  EXPECT_EQ(LandUseCaptions.size(), 18u);
  EXPECT_EQ(LandUseCaptions[17], "mosty a lávky");
  EXPECT_EQ(ParcelHitCaptions[6], "když zasažena celá plocha");
  EXPECT_EQ(ApplicationRightCaptions[0], "");
  EXPECT_EQ(ApplicationRightCaptions[10], "Rychlé mazání objektů");
  EXPECT_EQ(VideoImportErrorCaptions[9], "chyba zpracování kalibračního spouboru");
  EXPECT_EQ(MapSheetScaleNames[0], "1:50000");
  for (std::size_t i = 1; i < MapSheetScaleNames.size(); ++i)
    EXPECT_EQ(MapSheetScaleNames[i], MapSheetScaleCaptions[i]);
  // every remembered-answer list starts with asking
  for (std::string_view first : {RememberDocumentCaptions[0], RememberShrinkCaptions[0],
                                 RememberDuplicateCaptions[0], RememberDeleteCaptions[0],
                                 RememberRenameCaptions[0], RememberExecuteCaptions[0],
                                 RememberOverwriteCaptions[0], RememberCopyCaptions[0],
                                 RememberAppendCaptions[0]})
    EXPECT_EQ(first, "Dotázat se");
  EXPECT_EQ(PluginResultCaptions.size(), 9u);
  EXPECT_EQ(ArchiveProcedureCaptions[3], "upravit");
}
