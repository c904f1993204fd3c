#include "engine/base/nxllExceptionData.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// Nesting deeper than this is no exception data the engine makes: refused as damaged.
constexpr int MaxDepth = 256;

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      cur += s[i];
    }
  }
  lines.push_back(cur);
  return lines;
}

class TnxExceptionDataContainer;

class TnxExceptionDataBaseValue : public virtual InxExceptionDataValueInternal {
public:
  explicit TnxExceptionDataBaseValue(std::string aName, TnxExceptionDataContainer* aParent)
      : beName(std::move(aName)), beParent(aParent) {}

  std::string Name() const override { return beName; }
  std::string AsString() const override { return VarToStr(AsVariant()); }
  std::int64_t AsInteger() const override { return AsVariant().AsInt64(); }
  bool AsBoolean() const override { return AsVariant().AsBoolean(); }
  double AsFloat() const override { return AsVariant().AsDouble(); }
  TVariant AsVariant() const override {
    throw EnxBaseException(DBIERR_NOTSUPPORTED, "AsVariant not supported by TnxExceptionDataBaseValue");
  }
  Ref<InxExceptionDataContainer> AsContainer() override {
    throw EnxBaseException(DBIERR_NOTSUPPORTED, "AsContainer not supported for TnxExceptionDataBaseValue");
  }
  std::string ToEncodedText(std::uint32_t aVersion) override {
    TnxAnsiStringStream stream;
    {
      TnxWriter writer(stream);
      writer.WriteIdent("EDV");
      writer.WriteInteger(static_cast<std::int64_t>(aVersion));
      SaveToWriter(writer, aVersion);
      writer.FlushBuffer();
    }
    return StrToBase64(stream.DataString());
  }
  std::string ToString() const override {
    std::string r;
    WriteText(0, [&](const std::string& line) { r += line + "\r\n"; });
    return r;
  }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aVersion) const override {
    aWriter.WriteInteger(static_cast<std::int32_t>(Kind()));
    aWriter.WriteString(beName);
    SavePayload(aWriter, aVersion);
  }
  InxExceptionDataContainer* Parent() const override;
  void ClearParent() { beParent = nullptr; }

protected:
  virtual void SavePayload(TnxWriter& aWriter, std::uint32_t aVersion) const = 0;
  static std::string Prefix(int aIndent) { return std::string(static_cast<std::size_t>(2 * aIndent), ' '); }

  std::string beName;
  TnxExceptionDataContainer* beParent;
};

class TnxExceptionDataStringValue : public TnxExceptionDataBaseValue {
public:
  TnxExceptionDataStringValue(std::string aName, TnxExceptionDataContainer* aParent, std::string aValue)
      : TnxExceptionDataBaseValue(std::move(aName), aParent), svValue(std::move(aValue)) {}
  TnxExceptionDataKind Kind() const override { return edkString; }
  std::string AsString() const override { return svValue; }
  TVariant AsVariant() const override { return TVariant(svValue); }
  void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const override {
    std::vector<std::string> lines = SplitLines(svValue);
    if (lines.size() <= 1) {
      aCallback(Prefix(aIndent) + beName + ": " + svValue);
      return;
    }
    aCallback(Prefix(aIndent) + beName + ":");
    for (auto& l : lines) aCallback(Prefix(aIndent) + "  " + l);
  }

protected:
  void SavePayload(TnxWriter& aWriter, std::uint32_t) const override { aWriter.WriteString(svValue); }

private:
  std::string svValue;
};

class TnxExceptionDataIntegerValue : public TnxExceptionDataBaseValue {
public:
  TnxExceptionDataIntegerValue(std::string aName, TnxExceptionDataContainer* aParent, std::int64_t aValue)
      : TnxExceptionDataBaseValue(std::move(aName), aParent), ivValue(aValue) {}
  TnxExceptionDataKind Kind() const override { return edkInteger; }
  std::int64_t AsInteger() const override { return ivValue; }
  TVariant AsVariant() const override { return TVariant(static_cast<long long>(ivValue)); }
  std::string AsString() const override {
    std::uint64_t u = static_cast<std::uint64_t>(ivValue);
    std::uint32_t hi = static_cast<std::uint32_t>(u >> 32), lo = static_cast<std::uint32_t>(u);
    std::string r = std::to_string(ivValue) + " ($";
    if (hi == 0)
      r += IntToHex(u, 8);
    else
      r += IntToHex(u, 16) + ", " + std::to_string(static_cast<std::int32_t>(hi)) + ":" + std::to_string(lo);
    return r + ")";
  }
  void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const override {
    aCallback(Prefix(aIndent) + beName + ": " + AsString());
  }

protected:
  void SavePayload(TnxWriter& aWriter, std::uint32_t) const override { aWriter.WriteInteger(ivValue); }

private:
  std::int64_t ivValue;
};

class TnxExceptionDataBooleanValue : public TnxExceptionDataBaseValue {
public:
  TnxExceptionDataBooleanValue(std::string aName, TnxExceptionDataContainer* aParent, bool aValue)
      : TnxExceptionDataBaseValue(std::move(aName), aParent), bvValue(aValue) {}
  TnxExceptionDataKind Kind() const override { return edkBoolean; }
  bool AsBoolean() const override { return bvValue; }
  TVariant AsVariant() const override { return TVariant(bvValue); }
  void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const override {
    aCallback(Prefix(aIndent) + beName + ": " + (bvValue ? "True" : "False"));
  }

protected:
  void SavePayload(TnxWriter& aWriter, std::uint32_t) const override { aWriter.WriteBoolean(bvValue); }

private:
  bool bvValue;
};

class TnxExceptionDataFloatValue : public TnxExceptionDataBaseValue {
public:
  TnxExceptionDataFloatValue(std::string aName, TnxExceptionDataContainer* aParent, double aValue)
      : TnxExceptionDataBaseValue(std::move(aName), aParent), fvValue(aValue) {}
  TnxExceptionDataKind Kind() const override { return edkFloat; }
  double AsFloat() const override { return fvValue; }
  TVariant AsVariant() const override { return TVariant(fvValue); }
  void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const override {
    aCallback(Prefix(aIndent) + beName + ": " + FloatToStr(fvValue));
  }

protected:
  void SavePayload(TnxWriter& aWriter, std::uint32_t) const override { aWriter.WriteFloat(fvValue); }

private:
  double fvValue;
};

class TnxExceptionDataVariantValue : public TnxExceptionDataBaseValue {
public:
  TnxExceptionDataVariantValue(std::string aName, TnxExceptionDataContainer* aParent, TVariant aValue)
      : TnxExceptionDataBaseValue(std::move(aName), aParent), vvValue(std::move(aValue)) {}
  TnxExceptionDataKind Kind() const override { return edkVariant; }
  TVariant AsVariant() const override { return vvValue; }
  void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const override {
    std::string text;
    if (vvValue.IsNull())
      text = "NULL";
    else if (vvValue.IsEmpty())
      text = "EMPTY";
    else if (vvValue.IsString())
      text = QuotedStr(vvValue.AsString());
    else {
      try {
        text = VarToStr(vvValue);
      } catch (const Exception& e) {
        text = "[Error: " + e.Message() + "]";
      }
    }
    aCallback(Prefix(aIndent) + beName + ": " + text);
  }

protected:
  void SavePayload(TnxWriter& aWriter, std::uint32_t) const override { aWriter.WriteVariant(vvValue); }

private:
  TVariant vvValue;
};

class TnxExceptionDataContainer : public TnxExceptionDataBaseValue, public virtual InxExceptionDataContainerInternal {
public:
  TnxExceptionDataContainer(std::string aName, TnxExceptionDataContainer* aParent, const void* aForObject = nullptr,
                            std::vector<const void*> aExcluded = {})
      : TnxExceptionDataBaseValue(std::move(aName), aParent),
        dcForObject(aForObject),
        dcExcludedObjects(std::move(aExcluded)) {}
  ~TnxExceptionDataContainer() override {
    // Children held elsewhere must not reach a parent that is gone.
    for (auto& v : dcValues) v.Base->ClearParent();
  }

  TnxExceptionDataKind Kind() const override { return edkContainer; }
  Ref<InxExceptionDataContainer> AsContainer() override { return Ref<InxExceptionDataContainer>(this); }
  void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const override {
    aCallback(Prefix(aIndent) + beName + ":");
    for (auto& v : dcValues) v.Base->WriteText(aIndent + 1, aCallback);
  }

  void AddString(const std::string& aName, const std::string& aValue) override {
    Append(new TnxExceptionDataStringValue(aName, this, aValue));
  }
  void AddInt64(const std::string& aName, std::int64_t aValue) override {
    Append(new TnxExceptionDataIntegerValue(aName, this, aValue));
  }
  void AddBoolean(const std::string& aName, bool aValue) override {
    Append(new TnxExceptionDataBooleanValue(aName, this, aValue));
  }
  void AddFloat(const std::string& aName, double aValue) override {
    Append(new TnxExceptionDataFloatValue(aName, this, aValue));
  }
  void AddVariant(const std::string& aName, const TVariant& aValue) override {
    Append(new TnxExceptionDataVariantValue(aName, this, aValue));
  }
  void AddInteger(const std::string& aName, std::uint32_t aValue) override { AddInt64(aName, aValue); }
  Ref<InxExceptionDataContainer> AddContainer(const std::string& aName) override {
    auto* c = new TnxExceptionDataContainer(aName, this);
    Append(c);
    return Ref<InxExceptionDataContainer>(c);
  }

  void AddObject(const std::string& aName, TnxObject* aObject, bool aFlag) override {
    if (!aObject) return;
    if (auto* self = dynamic_cast<InxExceptionData*>(aObject)) {
      AddDescribed(aName, aObject, self, aFlag);
      return;
    }
    if (CheckHistory(aName, aObject)) return;
    AddString(aName, nxClassName(*aObject));
  }
  void AddObject(const std::string& aName, InxExceptionData* aObject, bool aFlag) override {
    if (!aObject) return;
    AddDescribed(aName, dynamic_cast<const void*>(aObject), aObject, aFlag);
  }
  void AddObject(const std::string& aName, const TStringList* aObject, bool) override {
    if (!aObject || CheckHistory(aName, aObject)) return;
    auto* c = new TnxExceptionDataContainer(aName, this, aObject);
    Append(c);
    for (int i = 0; i < aObject->Count(); ++i) {
      const std::string& line = (*aObject)[i];
      std::size_t eq = line.find('=');
      if (eq != std::string::npos && eq > 0)
        c->AddString(line.substr(0, eq), line.substr(eq + 1));
      else
        c->AddString("[" + std::to_string(i) + "]", eq == 0 ? line.substr(1) : line);
    }
  }

  int Count() const override { return static_cast<int>(dcValues.size()); }
  Ref<InxExceptionDataValue> Items(int aIndex) const override {
    if (aIndex < 0 || aIndex >= Count()) throw ERangeErrorStandIn();
    return dcValues[static_cast<std::size_t>(aIndex)].Value;
  }
  const void* ForObject() const override { return dcForObject; }
  void SetForObject(const void* aObject) override { dcForObject = aObject; }

  void AppendRead(const Ref<InxExceptionDataValue>& aValue, TnxExceptionDataBaseValue* aBase) {
    dcValues.push_back({aValue, aBase});
  }

protected:
  void SavePayload(TnxWriter& aWriter, std::uint32_t aVersion) const override {
    aWriter.WriteListBegin();
    for (auto& v : dcValues) v.Base->SaveToWriter(aWriter, aVersion);
    aWriter.WriteListEnd();
  }

private:
  struct ERangeErrorStandIn : public Exception {
    ERangeErrorStandIn() : Exception("Range check error") {}
  };
  struct TChild {
    Ref<InxExceptionDataValue> Value;
    TnxExceptionDataBaseValue* Base;
  };

  void Append(TnxExceptionDataBaseValue* aValue) { dcValues.push_back({Ref<InxExceptionDataValue>(aValue), aValue}); }

  // True when the object is already described up the tree or excluded; the reason is added.
  bool CheckHistory(const std::string& aName, const void* aObject) {
    int step = 1;
    for (const TnxExceptionDataContainer* c = beParent; c; c = c->beParent, ++step) {
      if (c->dcForObject == aObject) {
        AddString(aName, "[Omitted to prevent cycle. Object already present " + std::to_string(step) +
                             " step up in history.]");
        return true;
      }
      if (std::find(c->dcExcludedObjects.begin(), c->dcExcludedObjects.end(), aObject) != c->dcExcludedObjects.end()) {
        AddString(aName, "[Excluded]");
        return true;
      }
    }
    return false;
  }

  void AddDescribed(const std::string& aName, const void* aIdentity, InxExceptionData* aObject, bool aFlag) {
    if (CheckHistory(aName, aIdentity)) return;
    auto* c = new TnxExceptionDataContainer(aName, this, aIdentity);
    Append(c);
    aObject->WriteExceptionData(*c, aFlag);
  }

  std::vector<TChild> dcValues;
  const void* dcForObject;
  std::vector<const void*> dcExcludedObjects;

  friend class TnxExceptionDataBaseValue;
};

InxExceptionDataContainer* TnxExceptionDataBaseValue::Parent() const { return beParent; }

Ref<InxExceptionDataValue> ReadValue(TnxReader& aReader, std::uint32_t aVersion, TnxExceptionDataContainer* aParent,
                                     TnxExceptionDataBaseValue** aBase, int aDepth) {
  if (aDepth > MaxDepth) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
  std::int32_t kind = aReader.ReadInteger() & 0x7F;
  std::string name = aReader.ReadString();
  TnxExceptionDataBaseValue* v = nullptr;
  switch (kind) {
    case edkString: v = new TnxExceptionDataStringValue(name, aParent, aReader.ReadString()); break;
    case edkInteger: v = new TnxExceptionDataIntegerValue(name, aParent, aReader.ReadInt64()); break;
    case edkBoolean: v = new TnxExceptionDataBooleanValue(name, aParent, aReader.ReadBoolean()); break;
    case edkFloat: v = new TnxExceptionDataFloatValue(name, aParent, aReader.ReadFloat()); break;
    case edkVariant: v = new TnxExceptionDataVariantValue(name, aParent, aReader.ReadVariant()); break;
    case edkContainer: {
      auto* c = new TnxExceptionDataContainer(name, aParent);
      Ref<InxExceptionDataValue> keep(c);  // freed if a child fails
      aReader.ReadListBegin();
      while (!aReader.EndOfList()) {
        TnxExceptionDataBaseValue* childBase = nullptr;
        Ref<InxExceptionDataValue> child = ReadValue(aReader, aVersion, c, &childBase, aDepth + 1);
        c->AppendRead(child, childBase);
      }
      aReader.ReadListEnd();
      *aBase = c;
      return keep;
    }
    default:
      // A kind the engine never writes: the text is damaged.
      throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
  }
  *aBase = v;
  return Ref<InxExceptionDataValue>(v);
}

std::mutex& HookLock() {
  static std::mutex m;
  return m;
}
TnxExceptionDataHook& Hook() {
  static TnxExceptionDataHook h;
  return h;
}

const char* const Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

Ref<InxExceptionDataContainer> nxCreateExceptionDataContainer(const std::string& aName, const void* aForObject,
                                                              const std::vector<const void*>& aExcluded) {
  return Ref<InxExceptionDataContainer>(new TnxExceptionDataContainer(aName, nullptr, aForObject, aExcluded));
}

Ref<InxExceptionDataValue> nxReadExceptionDataValue(TnxReader& aReader, std::uint32_t aVersion) {
  TnxExceptionDataBaseValue* base = nullptr;
  return ReadValue(aReader, aVersion, nullptr, &base, 0);
}

Ref<InxExceptionDataValue> nxDecodeExceptionData(const std::string& aText) {
  TnxAnsiStringStream stream(Base64ToStr(aText));
  TnxReader reader(stream);
  std::string ident;
  try {
    ident = reader.ReadIdent();
  } catch (const EReadError&) {
    throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
  }
  if (CompareText(ident, "EDV") != 0) throw EnxBaseException(DBIERR_NX_INCOMPATIBLESTREAM);
  std::uint32_t version = static_cast<std::uint32_t>(reader.ReadInteger());
  return nxReadExceptionDataValue(reader, version);
}

Ref<InxExceptionDataContainer> nxDecodeExceptionDataContainer(const std::string& aText) {
  Ref<InxExceptionDataValue> v = nxDecodeExceptionData(aText);
  return Ref<InxExceptionDataContainer>(dynamic_cast<InxExceptionDataContainer*>(v.get()));
}

std::string StrToBase64(const std::string& aBytes) {
  std::string in = aBytes;
  std::size_t added = 0;
  while (in.size() < 3 || in.size() % 3 != 0) {
    in += '\0';
    ++added;
  }
  std::string out;
  out.reserve(in.size() / 3 * 4);
  for (std::size_t i = 0; i < in.size(); i += 3) {
    std::uint32_t v = (static_cast<std::uint8_t>(in[i]) << 16) | (static_cast<std::uint8_t>(in[i + 1]) << 8) |
                      static_cast<std::uint8_t>(in[i + 2]);
    out += Base64Alphabet[(v >> 18) & 63];
    out += Base64Alphabet[(v >> 12) & 63];
    out += Base64Alphabet[(v >> 6) & 63];
    out += Base64Alphabet[v & 63];
  }
  for (std::size_t i = 0; i < added; ++i) out[out.size() - 1 - i] = '=';
  return out;
}

std::string Base64ToStr(const std::string& aText) {
  if (aText.size() < 4 || aText.size() % 4 != 0) throw Exception("Base64ToStr: illegal input length!");
  std::size_t pad = 0;
  while (pad < aText.size() && aText[aText.size() - 1 - pad] == '=') ++pad;
  std::string out;
  out.reserve(aText.size() / 4 * 3);
  for (std::size_t i = 0; i < aText.size(); i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = aText[i + k];
      std::uint32_t d;
      if (c == '=' && i + k >= aText.size() - pad)
        d = 0;
      else if (const char* p = c ? std::strchr(Base64Alphabet, c) : nullptr)
        d = static_cast<std::uint32_t>(p - Base64Alphabet);
      else
        throw Exception("Base64ToStr: illegal character!");
      v = (v << 6) | d;
    }
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
  }
  out.resize(out.size() - std::min(pad, out.size()));
  return out;
}

void nxSetExceptionDataHook(TnxExceptionDataHook aHook) {
  std::lock_guard<std::mutex> lock(HookLock());
  Hook() = std::move(aHook);
}

std::int32_t nxCallExceptionDataHook(InxExceptionDataContainer& aData) {
  TnxExceptionDataHook h;
  {
    std::lock_guard<std::mutex> lock(HookLock());
    h = Hook();
  }
  return h ? h(aData) : nxE_NOTIMPL;
}

}  // namespace korvi
