#pragma once
// What the register's browsers and commands ask of the street-network layer (kind ltStn): its
// tables and the user's selections of them, the browsers in their modes, the editors, and how many
// of its browsers are open. A browser opened from another one's command sees a count above 1 and
// offers no further street-network browser, so that the chain of modal lists stays one deep.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "objects/R_StreetLap.h"
#include "objects/T_GrfObject.h"
#include "rtl/Interfaces.h"

namespace korvi {

class ILayerStnRegister : public virtual IInterface {
public:
  // The register's tables and the active user's selections of them (tables of the same
  // structure); none when a table cannot be opened, which Messages tells the user.
  virtual Ref<IStreetLapFile> StreetLapFile(bool Messages) = 0;
  virtual Ref<IStreetLapFile> SelectStreetLapFile(bool Messages) = 0;
  virtual Ref<IStreetFile> StreetFile(bool Messages) = 0;
  virtual Ref<IStreetFile> SelectStreetFile(bool Messages) = 0;
  virtual Ref<ICrossingFile> CrossingFile(bool Messages) = 0;
  virtual Ref<ICrossingFile> SelectCrossingFile(bool Messages) = 0;

  virtual void BrwStreet() = 0;
  virtual void BrwStreetLap() = 0;
  virtual void BrwCrossing() = 0;
  // The browsers in select mode: true with the confirmed record's key.
  virtual bool SelectStreet(std::int32_t& StreetNumber) = 0;
  virtual bool SelectStreetLap(TStreetLap& Lap) = 0;
  virtual bool SelectCrossing(std::int32_t& CrossingNumber) = 0;
  // The street list with check boxes, StreetNumbers ticked at the start: true with the ticked ones.
  virtual bool MultiSelectStreet(std::vector<std::int32_t>& StreetNumbers) = 0;

  // The crossing editor over the stored crossing; with Edit the confirmed changes are written.
  virtual void EditCrossing(std::int32_t CrossingNumber, bool Edit) = 0;
  // Finding: the browser in select mode, then the chosen record's drawing shown on the map (a
  // warning when the network has no drawing of it).
  virtual void FindStreets() = 0;
  virtual void FindStreetLaps() = 0;
  virtual void FindCrossings() = 0;

  // The database of the register's tables and of their document links.
  virtual std::string NetworkDatabase();
  // The active user's selection of single laps, streets and crossings (their records copied into
  // the selection tables, or taken out); false when the record or the selection cannot be had.
  virtual bool StreetLapIsSelected(const TStreetLap& Lap);
  virtual bool StreetLapSelect(const TStreetLap& Lap);
  virtual bool StreetLapDeselect(const TStreetLap& Lap);
  virtual bool StreetIsSelected(std::int32_t StreetNumber);
  virtual bool StreetSelect(std::int32_t StreetNumber);
  virtual bool StreetDeselect(std::int32_t StreetNumber);
  virtual bool CrossingIsSelected(std::int32_t CrossingNumber);
  virtual bool CrossingSelect(std::int32_t CrossingNumber);
  virtual bool CrossingDeselect(std::int32_t CrossingNumber);
  // The documents of one object of the network (a lap by its identifier, a crossing as
  // (1, 3, 0, number), a street as (2, 2, 0, number)), editable or for viewing.
  virtual void DocumentsEdit(const TGrfIdt& aIdt, bool aEdit);
  // The network's document store (module 3 only): every document of the network with the objects
  // it is linked to, editable with module 28.
  virtual void DocumentsBrw();
  // The map object of a linked identity, for the store's way to the map; none by default.
  virtual Ref<IGrfObject> DocumentObject(const TGrfIdt&) { return nullptr; }
  // The editors of laps and streets: a layer that has them says so, and its identification page
  // then offers them; the register alone has none.
  virtual bool HasStreetEditors() { return false; }
  virtual void EditStreetLap(const TStreetLap&, bool) {}
  virtual void EditStreet(std::int32_t, bool) {}
};


// Shows an object on the map (the program's localisation); unset, nothing is shown.
std::function<void(const Ref<IGrfObject>&)>& StnLocalizeHook();

// The register of the street-network layer, none while the layer is absent or has none.
Ref<ILayerStnRegister> StnRegister();

// Whether the network's link table holds any document of the identity (false without the
// register or the table).
bool StnAnyDoc(const TGrfIdt& Idt);

// The choice of the district (Dst) or cadastral-area layer, none while the layer offers none.
Ref<ILayerAreaSelect> StnAreaSelect(bool Dst);

}  // namespace korvi
