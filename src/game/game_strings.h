/*
 * Lets the framework core look up labels through its own interface by forwarding to the platform's
 * table, which is borrowed and must outlive this object.
 */
#pragma once

#include "core/render/text/string_table.h"
#include "framework/core/framework_platform.h"

// The platform's string table as the framework core reads it.
class TGameStrings : public IStringTable {
 public:
  explicit TGameStrings(TStringTable& table) : mTable(table) {}

  TString GetString(const TString& label) override { return mTable.GetString(label); }
  TString Expand(const TString& label, const std::vector<TString>& arguments) override {
    return mTable.Expand(label, static_cast<int>(arguments.size()), arguments.data());
  }

 private:
  TStringTable& mTable;
};
