#pragma once

#include "core/platform/script/lua_object_wrapper.h"
#include "core/platform/script/message.h"
#include "lua/lua.h"

// A message whose content is a Lua table, held for as long as the message
// lives.
class TLuaMessageWrapper : public TMessage {
  DECLARE_KIND(TLuaMessageWrapper, TMessage)

  // Takes the table on top of the stack and pops it.
  TLuaMessageWrapper(lua_State* state, uint32_t code, TString name, uint32_t data)
      : TMessage(code, std::move(name), data), mTable(state) {}


  // Pushes the message's table.
  void PushTable() const { mTable.PushValue(); }

  // Pushes the message pointer as a boxed userdata with the metatable that
  // the window toolkit keeps in the registry under "lvMessageMetatable"
  // (none while it has not registered one). An error raised here leaves
  // nothing pushed.
  static void Push(lua_State* state, TMessage* message);

 private:
  TLuaObjectWrapper mTable;
};
