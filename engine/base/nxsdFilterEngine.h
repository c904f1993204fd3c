#pragma once
// Filter engines: whether one record buffer is visible to a cursor. An engine is made for its
// filter descriptor over a fields source (the record layout, or a key engine for key filters);
// the callback filter asks a routine of the caller, and the hubs join filters that must all match.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllRegisterable.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdEngineRegistry.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseFilterEngineException, EnxBaseRegisterableEngineException)

constexpr TnxErrorCode DBIERR_INVALIDFILTERHANDLE = 10050;

// The identity of a filter engine: a number the engine receives when it is made (never its
// address); 0 stands for all filters.
using TnxFilterID = std::uint32_t;

// Registers the callback and hub classes (done at start-up; safe to call again).
void nxRegisterFilterEngineClasses();

class TnxBaseFilterEngine;
using TnxFilterEngineFactory = TnxBaseFilterEngine* (*)(TnxBaseFilterDescriptor* aDescriptor,
                                                        InxFieldsSource* aFieldsSource);
using TnxFilterCheckTimeOut = std::function<bool()>;

class TnxBaseFilterEngine : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TnxBaseFilterEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxFilterEngineFactory>& Registry();
  // The engine of a descriptor: its class is the descriptor's with "Descriptor" replaced by
  // "Engine"; 15503 when no such engine is registered.
  static std::unique_ptr<TnxBaseFilterEngine> CreateFor(TnxBaseFilterDescriptor* aDescriptor,
                                                        InxFieldsSource* aFieldsSource);

  TnxBaseFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource);
  ~TnxBaseFilterEngine() override;

  TnxFilterID FilterID() const { return bfFilterID; }
  InxFieldsSource* FieldsSource() const { return bfFieldsSource; }
  bool Active() { return FetchActive(); }
  virtual bool FetchActive() { return bfActive; }
  virtual void SetActive(bool aValue) { bfActive = aValue; }

  // An independent engine of the same filter over another fields source.
  virtual std::unique_ptr<TnxBaseFilterEngine> Duplicate(InxFieldsSource* aFieldsSource);
  // A new descriptor of this filter; the caller owns it.
  virtual std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() = 0;
  // Whether the record passes. An evaluation that fails raises: a failure is never "no match".
  virtual bool MatchesBuffer(const std::uint8_t* aBuffer) = 0;
  // aFilterVar owns the engine (this engine, or the hub that holds the filter).
  virtual TnxErrorCode RemoveFilter(TnxFilterID aFilterID, std::unique_ptr<TnxBaseFilterEngine>& aFilterVar);
  virtual TnxErrorCode ActivateFilter(TnxFilterID aFilterID);
  virtual TnxErrorCode DeactivateFilter(TnxFilterID aFilterID);
  virtual void Disconnect() {}
  virtual bool IsEvalLocal() { return FetchActive(); }
  virtual bool IsEvalRemote() { return !IsEvalLocal(); }
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  // Set by the server cursor while it scans through the filter.
  TnxFilterCheckTimeOut kfCheckTimeOut;
  TnxErrorCode* kfResult = nullptr;

protected:
  // Makes the engine as a new one to its users: inactive, off any filter run, with a new number.
  void StartAnew();
  InxFieldsSource* bfFieldsSource;
  bool bfActive = false;

private:
  TnxFilterID bfFilterID;
};

// Between the base and the concrete engines of the simple-expression and SQL filters.
class TnxBaseSimpleExpressionFilterEngine : public TnxBaseFilterEngine {
  KORVI_NX_CLASS(TnxBaseSimpleExpressionFilterEngine, TnxBaseFilterEngine)
public:
  using TnxBaseFilterEngine::TnxBaseFilterEngine;
};

class TnxBaseSqlFilterEngine : public TnxBaseFilterEngine {
  KORVI_NX_CLASS(TnxBaseSqlFilterEngine, TnxBaseFilterEngine)
public:
  using TnxBaseFilterEngine::TnxBaseFilterEngine;
};

// ---- Callback filters ---------------------------------------------------------------------------

using TnxFilterCallback = std::function<bool(void* aCookie, const std::uint8_t* aBuffer)>;

// A filter decided by a routine of the caller; it never travels to another process.
class TnxCallbackFilterDescriptor : public TnxBaseFilterDescriptor {
  KORVI_NX_CLASS(TnxCallbackFilterDescriptor, TnxBaseFilterDescriptor)
public:
  TnxCallbackFilterDescriptor(void* aCookie, TnxFilterCallback aCallback)
      : cbfdCallback(std::move(aCallback)), cbfdCookie(aCookie) {}
  TnxFilterCallback cbfdCallback;
  void* cbfdCookie;
};

class TnxCallbackFilterEngine : public TnxBaseFilterEngine {
  KORVI_NX_CLASS(TnxCallbackFilterEngine, TnxBaseFilterEngine)
public:
  TnxCallbackFilterEngine(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource);
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override;
  bool MatchesBuffer(const std::uint8_t* aBuffer) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

private:
  TnxFilterCallback cbfeCallback;
  void* cbfeCookie;
};

// ---- Hubs ---------------------------------------------------------------------------------------

class TnxFilterDescriptorHub : public TnxBaseFilterDescriptor {
  KORVI_NX_CLASS(TnxFilterDescriptorHub, TnxBaseFilterDescriptor)
public:
  TnxFilterDescriptorHub() = default;
  ~TnxFilterDescriptorHub() override;
  void AddFilter(std::unique_ptr<TnxBaseFilterDescriptor> aFilter);
  void RemoveFilter(std::int32_t aInx);
  void RemoveFilter(TnxBaseFilterDescriptor* aFilter);
  TnxBaseFilterDescriptor* fdhGetFilter(std::int32_t aInx) const;
  std::int32_t FilterCount() const { return static_cast<std::int32_t>(fdhList.size()); }
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

private:
  std::vector<std::unique_ptr<TnxBaseFilterDescriptor>> fdhList;
};

class TnxFilterEngineHub : public TnxBaseFilterEngine {
  KORVI_NX_CLASS(TnxFilterEngineHub, TnxBaseFilterEngine)
public:
  TnxFilterEngineHub(TnxBaseFilterDescriptor* aDescriptor, InxFieldsSource* aFieldsSource);
  // Joins two filters; the hub owns both.
  TnxFilterEngineHub(std::unique_ptr<TnxBaseFilterEngine> aFilter1, std::unique_ptr<TnxBaseFilterEngine> aFilter2);
  ~TnxFilterEngineHub() override;

  void AddFilter(std::unique_ptr<TnxBaseFilterEngine> aFilter);
  TnxBaseFilterEngine* fehGetFilter(std::int32_t aInx) const;
  std::int32_t FilterCount() const { return static_cast<std::int32_t>(fehList.size()); }

  bool FetchActive() override;
  std::unique_ptr<TnxBaseFilterEngine> Duplicate(InxFieldsSource* aFieldsSource) override;
  std::unique_ptr<TnxBaseFilterDescriptor> CreateDescriptor() override;
  bool MatchesBuffer(const std::uint8_t* aBuffer) override;
  TnxErrorCode RemoveFilter(TnxFilterID aFilterID, std::unique_ptr<TnxBaseFilterEngine>& aFilterVar) override;
  TnxErrorCode ActivateFilter(TnxFilterID aFilterID) override;
  TnxErrorCode DeactivateFilter(TnxFilterID aFilterID) override;
  void Disconnect() override;
  bool IsEvalLocal() override;
  bool IsEvalRemote() override;

private:
  std::vector<std::unique_ptr<TnxBaseFilterEngine>> fehList;
};

}  // namespace korvi
