#pragma once

#include <memory>

#include "lua/lua.h"

class TLuaTable;
class TMessage;

// The window system's use of Lua values held by engine objects: messages as
// Lua objects, temporary table handles.

// The registry key of the metatable of Lua message objects.
inline constexpr const char* kMessageMetatableKey = "lvMessageMetatable";

// Makes the metatable of Lua message objects and keeps it in the registry:
// "__index" answers a message's "type" and "name" (nil for other keys),
// "__gc" deletes the message.
void RegisterMessageMetatable(lua_State* state);

// Pushes a new Lua message object, which owns the message from then on.
void PushNewLuaMessage(lua_State* state, std::unique_ptr<TMessage> message);

// The message held by the Lua value at the index: only a message object of
// the window system counts (its metatable is the message metatable); null
// for any other value.
TMessage* LuaToWindowMessage(lua_State* state, int index);

// A table handle on a copy of the value at the index, handed to the running
// script for deletion at its next resumption; null when no script owns the
// state (nothing would delete the handle).
TLuaTable* MakeTemporaryTable(lua_State* state, int index);
