#pragma once
// TStnRegister: the register's side of the street-network layer over one database (the
// application's data database unless set): the tables of laps, crossings and streets with the
// active user's selections of them (in-memory working tables of the same structures, this
// client's own), opened once and kept until Close, the browsers counted while open, and the crossing editor, which
// writes only with the right and module 28.

#include <string>

#include "layers/network/I_LayerStnRegister.h"

namespace korvi {

class TStnRegister : public virtual ILayerStnRegister, public virtual TInterfacedObject {
public:
  void SetDatabaseName(const std::string& Value) { FDatabase = Value; }
  std::string DatabaseName();
  // The prefix of the user's selection of that kind ("<Street" and the user's number): the
  // database makes each table's name unique from it and ">".
  static std::string SelectionPrefix(const char* Kind, std::uint32_t User);

  Ref<IStreetLapFile> StreetLapFile(bool Messages) override;
  Ref<IStreetLapFile> SelectStreetLapFile(bool Messages) override;
  Ref<IStreetFile> StreetFile(bool Messages) override;
  Ref<IStreetFile> SelectStreetFile(bool Messages) override;
  Ref<ICrossingFile> CrossingFile(bool Messages) override;
  Ref<ICrossingFile> SelectCrossingFile(bool Messages) override;

  void BrwStreet() override;
  void BrwStreetLap() override;
  void BrwCrossing() override;
  bool SelectStreet(std::int32_t& StreetNumber) override;
  bool SelectStreetLap(TStreetLap& Lap) override;
  bool SelectCrossing(std::int32_t& CrossingNumber) override;
  void EditCrossing(std::int32_t CrossingNumber, bool Edit) override;
  void FindStreets() override;
  void FindStreetLaps() override;
  void FindCrossings() override;
  std::string NetworkDatabase() override;
  // The streets whose name starts with (or contains) Pattern, by name, as the document
  // "street-list": one "street" with its "id" and "name" each; with IgnoreNN none numbered 0 or
  // below. The bare root when the street table does not open.
  Ref<IXmlDocument> FindStreetNames(const std::string& Pattern, TMatchMode FindMode, bool IgnoreNN);
  // The multiple choice of streets: the street list with check boxes, StreetNumbers ticked at
  // the start; confirmed, StreetNumbers := the ticked streets in the order their working table
  // reads them. The ticks live in an in-memory working table of the street table's database for
  // the one call. False when cancelled or when a table cannot be had (a message box).
  bool MultiSelectStreet(std::vector<std::int32_t>& StreetNumbers) override;

  // Closes the tables (the layer's deactivation).
  void Close();

private:
  template <class I, class T>
  Ref<I> Open(Ref<I>& Held, const std::string& Table, bool Messages);
  template <class I, class T>
  Ref<I> OpenSelection(Ref<I>& Held, const char* Kind, bool Messages);
  std::uint32_t User();
  std::string FDatabase;
  Ref<IStreetLapFile> FLaps, FLapSel;
  Ref<IStreetFile> FStreets, FStreetSel;
  Ref<ICrossingFile> FCrossings, FCrossingSel;
  std::uint32_t FSelUser = 0;
};

}  // namespace korvi
