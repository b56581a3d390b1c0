#pragma once

#include <cstdint>
#include <utility>

#include "core/platform/text/tstring.h"

// A message that the window toolkit passes to its handlers and to Lua: a
// code, a name and a data word.
//
// Kind test: each message class has a static token function whose own
// address is its type token; a class answers true for its own token and its
// bases' tokens, written out in full.
class TMessage {
 public:
  using TypeToken = std::uintptr_t;

  static TypeToken TypeId();

  TMessage(uint32_t code, TString name, uint32_t data) : mCode(code), mName(std::move(name)), mData(data) {}
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;
  virtual ~TMessage();

  // "TMessage"; each class returns its own name.
  virtual const char* GetClassName() const;
  // True for TMessage's token only.
  virtual bool IsKindOf(TypeToken token) const;

  uint32_t GetCode() const { return mCode; }
  const TString& GetName() const { return mName; }
  uint32_t GetData() const { return mData; }

 protected:
  static TypeToken TokenOf(TypeToken (*tokenFunction)()) { return reinterpret_cast<TypeToken>(tokenFunction); }

 private:
  uint32_t mCode;
  TString mName;
  uint32_t mData;
};
