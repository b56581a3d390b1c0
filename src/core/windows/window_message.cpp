/*
 * Recognises window messages among engine messages and stands in for message objects living in
 * Lua: the copied type, name and target let the engine route the message, while the Lua value
 * stays referenced.
 */
#include "core/windows/window_message.h"

#include "core/windows/lua_handles.h"

TWindowMessage* TWindowMessage::Cast(TMessage* message) {
  if (message == nullptr || !message->IsKindOf(TWindowMessage::TypeId())) return nullptr;
  return static_cast<TWindowMessage*>(message);
}

// Reads the inner message before the delegated constructor runs, because building mLuaMessage
// there pops the value.
TLuaWindowMessage::TLuaWindowMessage(lua_State* state)
    : TLuaWindowMessage(state, TWindowMessage::Cast(LuaToWindowMessage(state, -1))) {}

TLuaWindowMessage::TLuaWindowMessage(lua_State* state, const TWindowMessage* inner)
    : TWindowMessage(inner != nullptr ? inner->GetType() : 0, inner != nullptr ? inner->GetName() : TString(),
                     inner != nullptr ? inner->GetTarget() : nullptr),
      mLuaMessage(state) {}


TMessage* TLuaWindowMessage::GetInner() const {
  mLuaMessage.PushValue();
  lua_State* state = mLuaMessage.GetState();
  TMessage* inner = LuaToWindowMessage(state, -1);
  lua_pop(state, 1);
  return inner;
}
