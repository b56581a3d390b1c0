#pragma once

#include <cstdint>
#include <utility>

#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"

// A message that the window toolkit passes to its handlers and to Lua: a
// code, a name and a data word.
//
// Kind test: every message class declares its kind with DECLARE_KIND (see
// base/rtti/type_token.h), which gives it GetClassName ("TMessage" here) and
// an IsKindOf chained to its base.
class TMessage {
  DECLARE_ROOT_KIND(TMessage)

  using TypeToken = ::base::TypeToken;

  TMessage(uint32_t code, TString name, uint32_t data) : mCode(code), mName(std::move(name)), mData(data) {}
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;
  virtual ~TMessage();

  uint32_t GetCode() const { return mCode; }
  const TString& GetName() const { return mName; }
  uint32_t GetData() const { return mData; }

 private:
  uint32_t mCode;
  TString mName;
  uint32_t mData;
};
