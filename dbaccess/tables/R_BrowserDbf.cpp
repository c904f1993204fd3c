#include "dbaccess/tables/R_BrowserDbf.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/R_Strings.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// One output field: its source field and, for a column exported by items, the code it stands for.
struct TDbfColumn {
  int Field = -1;
  TWizardDataType Kind = wtUnchanged;
  bool ByItem = false;
  std::int64_t Code = 0;
  std::string Text;
};

Ref<ICodeBookMgr> DbfCodeBooks() {
  Ref<ICodeBookMgr> mgr;
  if (Ref<IMapInterface> map = MapInterface())
    if (Ref<IDbToolsMgr> tools = map->DbTools()) mgr = tools->CodeBookMgr();
  return mgr ? mgr : CurrentCodeBookMgr();
}

// A name dBase takes: plain letters without diacritics, digits and "_", at most Max characters.
std::string DbfPlainName(const std::string& Text, std::size_t Max) {
  const std::string ascii = RecodeCzech(Utf8ToCp1250(Text), cctWin1250, cctAscii);
  std::string r;
  for (char c : ascii) {
    if (r.size() >= Max) break;
    r += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return r.empty() ? std::string("F") : r;
}

int DbfItemsSize(const TWizardField& W, int FieldSize) {
  int size = FieldSize;
  for (const auto& item : WizardParamsPairs(W.Params))
    size = std::max(size, static_cast<int>(Utf8ToUtf16(item.second).size()));
  return std::clamp(size, 1, 254);
}

int DbfCodedSize(const TWizardField& W, int FieldSize) {
  switch (W.DataType) {
    case wtItems: case wtSet: return DbfItemsSize(W, FieldSize);
    case wtCodeBook: case wtSector: case wtGrfLevel: case wtLgtCodeFile: case wtStnProvider:
    case wtStnCommunicationType: case wtCompany: case wtRegion: case wtStnBuildingType: case wtStreet:
      return 64;
    case wtWard: case wtDistrict: return 30;
    case wtCadaster: case wtTownship: case wtVillage: return 50;
    case wtCreationUser: case wtUpdateUser: case wtUser: return 80;
    case wtGrfKind: case wtTrafficDirection: return 10;
    case wtRdnRoadClass: return 20;
    case wtIskn: return 60;
    default: return 254;
  }
}

// Names that share their text (case ignored) are numbered within 8 characters.
void DbfUniqueNames(TjivFields& Fields) {
  for (std::size_t p = 0; p < Fields.size(); ++p) {
    int j = 2;
    bool changed = false;
    for (std::size_t q = 0; q < Fields.size(); ++q) {
      if (q == p || !SameText(Fields[q].Name, Fields[p].Name)) continue;
      const std::string num = std::to_string(j++);
      Fields[q].Name = Fields[q].Name.substr(0, 8 - std::min<std::size_t>(8, num.size())) + num;
      changed = true;
    }
    if (changed) Fields[p].Name = Fields[p].Name.substr(0, 7) + "1";
  }
}

}  // namespace

void ExportBrowserToDbf(const std::string& FileName, TjivBrowser* Browser, bool ByItems) {
  if (!Browser || !Browser->DataSource()) return;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  Ref<IjivSession> session;
  std::string name = jiv->SessionFindByType(stDBF);
  if (!name.empty()) {
    session = jiv->SessionOpen(name);
    if (!session) {
      MessageError(Format("DBF session open error!<BR>Message: %s", jiv->LastErrorStr()));
      return;
    }
  } else {
    TjivSessionConfig cfg;
    cfg.Name = "DBFSession";
    cfg.DBType = stDBF;
    cfg.AutoStart = true;
    if (!jiv->SessionAdd(cfg) || !(session = jiv->SessionOpen(cfg.Name))) {
      MessageError(Format("DBF session create error!<BR>Message: %s", jiv->LastErrorStr()));
      return;
    }
  }
  const Ref<IjivDataSource> source = Browser->DataSource();
  const TjivFields fields = source->GetFields();
  const TWizardFields& wizards = Browser->Wizards();
  const Ref<ICodeBookMgr> books = ByItems ? DbfCodeBooks() : nullptr;

  // The output columns in display order; names and values of by-item columns come from this one
  // enumeration.
  std::vector<TDbfColumn> columns;
  TcrTreeViewHeader& head = Browser->Header();
  for (int pos = 0; pos < head.ColumnCount(); ++pos) {
    const int i = head.ColumnAtPosition(pos);
    if (i < 0 || i >= static_cast<int>(fields.size())) continue;
    TcrTreeViewColumn* column = head.Column(i);
    if (!column || !column->Visible() || fields[i].DataType == jivBlob) continue;
    const TWizardField* w = i < static_cast<int>(wizards.size()) ? &wizards[i] : nullptr;
    const TWizardDataType kind = w ? w->DataType : wtUnchanged;
    if (books && kind == wtCodeSet) {
      for (int n = 0; n < books->GetCount(w->Params, 0); ++n)
        columns.push_back({i, kind, true, books->GetCodeAtPos(w->Params, n, 0), books->GetTextAtPos(w->Params, n, 0)});
    } else if (books && kind == wtCodeText) {
      const int total = books->GetTotalCount(w->Params);
      for (int at = 0; at < total; ++at) {
        const std::int64_t code = books->GetCodeAtTotalPos(w->Params, at);
        if (books->ChildrenCount(w->Params, code) > 0) continue;
        columns.push_back({i, kind, true, code, books->GetTextAtTotalPos(w->Params, at)});
      }
    } else {
      columns.push_back({i, kind, false, 0, std::string()});
    }
  }

  TjivFields out;
  for (const TDbfColumn& c : columns) {
    TjivField f = fields[c.Field];
    f.OldName.clear();
    if (c.ByItem) {
      // Code texts name their logical fields (within the ten characters dBase allows).
      f.Name = DbfPlainName(c.Text, c.Kind == wtCodeSet ? 10 : 8);
      f.DataType = jivBoolean;
      f.DataSize = 0;
      f.Mode = fmData;
    } else {
      f.Name = DbfPlainName(f.Name, 8);
      if (f.Mode == fmCalculated) {
        f.Mode = fmData;
        f.DataType = jivAnsiString;
        f.DataSize = 254;
      }
      if (IsCodedWizardDataType(c.Kind)) {
        f.DataType = jivAnsiString;
        f.DataSize = static_cast<std::uint16_t>(DbfCodedSize(wizards[c.Field], fields[c.Field].DataSize));
      }
      if (f.DataType == jivAnsiString || f.DataType == jivUniString)
        f.DataSize = static_cast<std::uint16_t>(std::clamp<int>(f.DataSize, 1, 254));
    }
    out.push_back(f);
  }
  DbfUniqueNames(out);

  ProgressStart(pmProgress, source->GetRecordCount(), "Export do dBase", "Chcete skutečně přerušit průběh?");
  struct TEnd {
    ~TEnd() { ProgressDone(); }
  } end;
  const std::filesystem::path path(FileName);
  const std::string folder = path.parent_path().string(), table = path.filename().string();
  const Ref<IjivDatabase> db = session->DatabaseOpen(folder);
  if (!db) {
    ProgressError(Format("Chyba otevření výstupní tabulky<BR>Popis chyby: %s", session->LastErrorStr()));
    return;
  }
  if (db->TableExists(table)) db->TableDelete(table);
  const Ref<IjivTable> target = db->TableOpen(table, "", out, {}, EmptyJivTableInfo,
                                              TjivTableOpenOptions{ooCanCreate, ooCanRestructure}, nullptr, nullptr);
  if (!target) {
    ProgressError(Format("Chyba otevření výstupní tabulky<BR>Popis chyby: %s", db->LastErrorStr()));
    return;
  }
  std::vector<std::uint8_t> src(static_cast<std::size_t>(source->GetRecordSize()), 0);
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(target->GetRecordSize()), 0);
  TBytes bookmark;
  const bool marked = source->GetBookmark(bookmark);
  source->First();
  for (int n = 1; source->RecordRead(src.data(), Browser->WithBlobs()); ++n) {
    for (std::size_t o = 0; o < columns.size(); ++o) {
      const TDbfColumn& c = columns[o];
      const TjivField& f = fields[c.Field];
      TjivValue v;
      if (c.ByItem) {
        const TWizardField& w = wizards[c.Field];
        TCodeArray codes;
        if (c.Kind == wtCodeSet) {
          const TjivValue set = source->GetTrueValue(src.data(), c.Field);
          codes = books->GetCodesOfSet(w.Params, set.IsNull() ? 0 : set.AsInt64());
        } else {
          const TjivValue text = source->GetTrueValue(src.data(), c.Field);
          codes = books->GetCodesOfTextSet(w.Params, text.IsNull() ? std::string() : text.AsString());
        }
        v = TjivValue(std::find(codes.begin(), codes.end(), c.Code) != codes.end());
      } else if (f.Mode == fmData && !IsCodedWizardDataType(c.Kind)) {
        v = source->GetTrueValue(src.data(), c.Field);
      } else {
        v = source->GetValue(src.data(), c.Field);
      }
      if (v.IsNull() || v.IsEmpty()) v = f.DataType == jivAnsiString || out[o].DataType == jivAnsiString
                                             ? TjivValue(std::string())
                                             : TjivValue(0);
      target->SetValue(dst.data(), static_cast<int>(o), v);
    }
    if (!target->RecordAdd(dst.data()))
      ProgressError(Format("Záznam č. %d se nepodařilo exportovat!<BR>Zpráva: %s", n, target->LastErrorStr()));
    target->RecordNull(dst.data());
    source->RecordNull(src.data());
    ProgressIncrement(1);
    if (ProgressInterrupted() || !source->Next()) break;
  }
  source->RecordNull(src.data());
  if (marked) source->SetToBookmark(bookmark);
  target->Close();
}

}  // namespace korvi
