// libFuzzer target: the "ld-item" readers on arbitrary documents and order texts. Reading by name
// never raises; reading by identifier raises only the conversion errors of a missing or malformed
// "id"; the order text form writes back into a text that reads as the same order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "config/T_ldItem.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

struct TFuzzTree {
  std::map<std::uint64_t, bool> Values;
  Ref<IldItem> Root = TldItem::CreateRoot();
  void Attach(IldItem* It) {
    It->SetDrawVisible(true);
    It->SetIdentVisible(true);
    It->SetOnLoadValue([this](TWdaActionType t, IldItem* i, TWinID w) { return Values[Key(i, t, w)]; });
    It->SetOnSaveValue([this](TWdaActionType t, IldItem* i, TWinID w, bool v) { Values[Key(i, t, w)] = v; });
    It->SetOnLoadOrder([](IldItem*, TWinID, TWdaOrder& o) { o.clear(); });
    It->SetOnSaveOrder([](IldItem* i, TWinID, const TWdaOrder& o) {
      if (TextToWdaOrder(WdaOrderToText(o)).size() > o.size() + 1) std::abort();
      i->SortByOrder(o);
    });
  }
  static std::uint64_t Key(IldItem* i, int t, int w) { return (std::uint64_t(i->IID()) << 8) | (t << 4) | w; }
  TFuzzTree() {
    Attach(Root.get());
    for (const char* tag : {"GRF", "DIG"}) {
      Ref<IldItem> layer = Root->AddItem("Layer", tag);
      Attach(layer.get());
      for (int f = 0; f < 3; ++f) Attach(layer->AddItem("File", f).get());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The text form cannot hold empty tags at the end (reading stops at a blank rest): apart from
  // them an order read from any text writes and reads back the same.
  TWdaOrder order = TextToWdaOrder(text);
  while (!order.empty() && order.back().IsString() && order.back().AsString().empty()) order.pop_back();
  const TWdaOrder again = TextToWdaOrder(WdaOrderToText(order));
  if (WdaOrderToText(again) != WdaOrderToText(order) || again.size() != order.size()) std::abort();

  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(text);
  if (!doc || !doc->DocumentElement()) return 0;
  TFuzzTree tree;
  tree.Root->LoadFromXmlByName(doc->DocumentElement(), 1);
  try {
    tree.Root->LoadFromXmlById(doc->DocumentElement(), 2);
  } catch (const EConvertError&) {
  } catch (const EVariantError&) {
  }
  tree.Root->UpdateData(1, true, true, true);
  tree.Root->UpdateGrayed();
  auto out = MakeRef<TXmlDocument>("Visibility");
  tree.Root->SaveToXml(1, out->DocumentElement());
  std::string back;
  out->SaveToXml(back);
  if (!TXmlDocument::CreateFromXml(back)->DocumentElement()) std::abort();
  return 0;
}
