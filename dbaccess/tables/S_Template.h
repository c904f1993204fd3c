#pragma once
// Setting templates: named, saved settings of the tools (list filters, list setups, analyses,
// reports, ...) at three access levels: factory (built into the program, read-only), common
// (table "Template" of the templates' database, user 0) and private (table "PrivateTemplate" of
// the configuration database, under the user's number). TTemplateFile is the table; TTemplate
// the store that routes every request by access level and checks the user's template rights.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_TemplateCfg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "rtl/StringList.h"

namespace korvi {

enum TTemplateMode : std::uint8_t {
  tmFilter, tmBrowserSetup, tmPrintReport, tmAnalyse, tmAutoCreate, tmBrowserReport, tmViewManager, tmPresetCreate,
  tmDbMask, tmZurnReport, tmAppTemplate, tmSqlQuery, tmCustomToolbars, tmFastReport, tmShortCuts
};
constexpr int TemplateModeCount = 15;

struct TTemplateModeRec {
  const char* Key;
  const char* Title;
  const char* Genitive;
  const char* Extension;
};
extern const TTemplateModeRec TemplateModes[TemplateModeCount];
struct TTemplateAccessRec {
  const char* Key;
  const char* Nominative;
  const char* Genitive;
  const char* Accusative;
  int Image;
};
extern const TTemplateAccessRec TemplateAccesses[3];

struct TFactoryTemplate {
  TTemplateMode Mode = tmFilter;
  std::string GroupName;
  std::string Name;
  std::string ResName;
  bool Default = false;
};

extern const TjivFields TemplateFields;
extern const TjivIndices TemplateIndices;

class ITemplateFile : public virtual IjivFile {
public:
  virtual bool Exists(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name) = 0;
  virtual bool Read(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name,
                    std::string& Template) = 0;
  virtual bool Write(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name,
                     const std::string& Template, bool Default) = 0;
  virtual bool Delete(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name) = 0;
  virtual void ListNames(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, TStringList& Names) = 0;
  virtual int Count(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User) = 0;
  virtual std::string Default(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User) = 0;
};

class TTemplateFile : public TJivFile, public virtual ITemplateFile {
public:
  using TJivFile::TJivFile;
  static Ref<ITemplateFile> Attach(const std::string& DatabaseName, const std::string& TableName);
  bool Exists(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name) override;
  bool Read(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name,
            std::string& Template) override;
  bool Write(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name,
             const std::string& Template, bool Default) override;
  bool Delete(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name) override;
  void ListNames(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, TStringList& Names) override;
  int Count(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User) override;
  std::string Default(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User) override;

private:
  bool ArchiveStep();
};

class ITemplateMgr : public virtual IInterface {
public:
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void RegisterRights(const Ref<IRightsReg>& Rights) = 0;
  virtual bool HasRight(TTemplateMode Mode, TTemplateAccess Access) = 0;
  virtual bool HasRight(TTemplateMode Mode) = 0;
  virtual bool Exists(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name) = 0;
  virtual bool Read(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name,
                    std::string& TemplateData) = 0;
  virtual bool Read(TTemplateMode Mode, const std::string& GroupName, TTemplateCfg& Template) = 0;
  // False for factory templates and without the user's right to edit templates of that level.
  virtual bool Write(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name,
                     const std::string& TemplateData, bool Default) = 0;
  virtual bool Delete(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name) = 0;
  virtual void ListNames(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, TStringList& Names) = 0;
  virtual int Count(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access) = 0;
  virtual std::string Default(TTemplateMode Mode, const std::string& GroupName) = 0;
  virtual std::string DefaultFactory(TTemplateMode Mode, const std::string& GroupName) = 0;
  virtual void RegisterTemplate(TTemplateMode Mode, const std::string& GroupName, const std::string& Name,
                                const std::string& ResName, bool Default) = 0;
};

class TTemplate : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  TTemplate();
  void Activate() override;
  void Deactivate() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  bool HasRight(TTemplateMode Mode, TTemplateAccess Access) override;
  bool HasRight(TTemplateMode Mode) override;
  bool Exists(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name) override;
  bool Read(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name,
            std::string& TemplateData) override;
  bool Read(TTemplateMode Mode, const std::string& GroupName, TTemplateCfg& Template) override;
  bool Write(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name,
             const std::string& TemplateData, bool Default) override;
  bool Delete(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name) override;
  void ListNames(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, TStringList& Names) override;
  int Count(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access) override;
  std::string Default(TTemplateMode Mode, const std::string& GroupName) override;
  std::string DefaultFactory(TTemplateMode Mode, const std::string& GroupName) override;
  void RegisterTemplate(TTemplateMode Mode, const std::string& GroupName, const std::string& Name,
                        const std::string& ResName, bool Default) override;

  const Ref<ITemplateFile>& Private() const { return FPrivate; }
  const Ref<ITemplateFile>& Public() const { return FPublic; }

private:
  Ref<ITemplateFile> Storage(TTemplateAccess Access);
  std::uint32_t UserOfAccess(TTemplateAccess Access);
  int FindFactory(TTemplateMode Mode, const std::string& GroupName, const std::string& Name);

  Ref<ITemplateFile> FPrivate, FPublic;
  std::vector<TFactoryTemplate> FFactoryTemplate;
};

// The right key of a mode and access: "Settings\Templates\<access key>\<mode key>".
std::string TemplateRightKey(TTemplateMode Mode, TTemplateAccess Access);

}  // namespace korvi
