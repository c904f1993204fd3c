#pragma once
// Selecting the map objects of the active graphic file by the street network: the street, lap or
// crossing list turned into a choosing tool. The user ticks records, picks how the result meets
// the current selection and confirms; every application database of a level of the file whose
// column setup refers to the network gives the objects whose record refers to a ticked record,
// and those become the vector layer's selection once the user agrees.

#include <functional>
#include <string>

#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_Street.h"
#include "layers/network/Br_StreetLap.h"
#include "layers/network/R_StnSelectSql.h"
#include "selection/R_FoundSet.h"

namespace korvi {

// The vector layer as the selection sees it; the program sets it (an empty site: no vector layer).
std::function<TSelectSite()>& StnSelectSiteHook();

// Whether the application's databases refer to the network for that kind (street columns, resp.
// both crossing columns), which the commands and their rights need.
bool StnObjectSelectUsable(const TSelectSite& Site, TStnObjectSelect Kind);

// The objects referring to the records of the ticked table as a new selection of the active file,
// combined as Operation says, before any question. False (Error: the failing statement) when a
// statement fails; Found then holds nothing to use.
bool StnSelectObjects(const TSelectSite& Site, TStnObjectSelect Kind, const std::string& TickedDatabase,
                      const std::string& TickedTable, TSetOperation Operation, Ref<ISelectFile>& Found,
                      std::string& Error);

// The three dialogs share their handling over their list.
template <class Base>
class TStnSelectByDlg : public Base {
public:
  TStnSelectByDlg(QWidget* Owner, TStnObjectSelect Kind, const char* OkHint);
  const TSetOperationRadios& Radios() const { return FRadios; }
  // "OK": the objects found, the question, the new selection; the dialog closes only when it is
  // set.
  void SelectOkClick();

protected:
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;
  // A double click or Enter on a row chooses nothing here.
  bool AcceptSelected() override { return false; }
  // Runs the list for choosing; the result is the vector layer's selection.
  void RunChoosing(const TWizardFields& Columns, const char* Config, const char* Caption);
  // The found set's question and warning (the tests answer them).
  virtual bool ApplyFound(const TSelectSite& Site, const Ref<ISelectFile>& Found, TSetOperation Operation);
  virtual void ShowSqlError();

  TSelectSite FSite;
  TStnObjectSelect FKind;
  TSetOperationRadios FRadios;
};

class TSelectByStreetDlg : public TStnSelectByDlg<TStreetDlg> {
public:
  explicit TSelectByStreetDlg(QWidget* Owner = nullptr);
  static void Execute();
  bool Start();  // the tables and the site; false without them
};

class TSelectByLapDlg : public TStnSelectByDlg<TStreetLapDlg> {
public:
  explicit TSelectByLapDlg(QWidget* Owner = nullptr);
  static void Execute();
  bool Start();
};

class TSelectByCrossingDlg : public TStnSelectByDlg<TCrossingDlg> {
public:
  explicit TSelectByCrossingDlg(QWidget* Owner = nullptr);
  static void Execute();
  bool Start();
};

}  // namespace korvi
