/*
 * Gives window messages their kind tokens and a checked cast, and wraps a message held by Lua so
 * that it passes as a TWindowMessage.
 */
#include "core/windows/twindow_message.h"

#include "core/windows/lua_handles.h"

TMessage::TypeToken TWindowMessage::TypeId() { return TokenOf(&TWindowMessage::TypeId); }

const char* TWindowMessage::GetClassName() const { return "TWindowMessage"; }

bool TWindowMessage::IsKindOf(TypeToken token) const {
  return token == TWindowMessage::TypeId() || TMessage::IsKindOf(token);
}

// The kind test is what makes the static_cast valid; null or a message of another kind gives null.
TWindowMessage* TWindowMessage::Cast(TMessage* message) {
  if (message == nullptr || !message->IsKindOf(TWindowMessage::TypeId())) return nullptr;
  return static_cast<TWindowMessage*>(message);
}

// The stack top is read here before mLuaMessage is built from the same state.
TLuaWindowMessage::TLuaWindowMessage(lua_State* state)
    : TLuaWindowMessage(state, TWindowMessage::Cast(LuaToWindowMessage(state, -1))) {}

// Without an inner message the wrapper has type 0, an empty name and no target.
TLuaWindowMessage::TLuaWindowMessage(lua_State* state, const TWindowMessage* inner)
    : TWindowMessage(inner != nullptr ? inner->GetType() : 0, inner != nullptr ? inner->GetName() : TString(),
                     inner != nullptr ? inner->GetTarget() : nullptr),
      mLuaMessage(state) {}

TMessage::TypeToken TLuaWindowMessage::TypeId() { return TokenOf(&TLuaWindowMessage::TypeId); }

const char* TLuaWindowMessage::GetClassName() const { return "TLuaMessageWrapper"; }

bool TLuaWindowMessage::IsKindOf(TypeToken token) const {
  return token == TLuaWindowMessage::TypeId() || TWindowMessage::IsKindOf(token);
}

TMessage* TLuaWindowMessage::GetInner() const {
  mLuaMessage.PushValue();
  lua_State* state = mLuaMessage.GetState();
  TMessage* inner = LuaToWindowMessage(state, -1);
  // Undoes PushValue, so the Lua stack keeps its height.
  lua_pop(state, 1);
  return inner;
}
