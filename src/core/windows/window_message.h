#pragma once

#include <memory>

#include "core/platform/script/lua_object_wrapper.h"
#include "core/platform/script/message.h"
#include "core/windows/window_message_types.h"
#include "lua/lua.h"

class TWindow;

// A message of the window system: a type (TWindowMessageType or a user type
// from kUserMessageBase), a name (a window name, a window id string or free
// text) and the window it is meant for (null for none).
class TWindowMessage : public TMessage {
  DECLARE_KIND(TWindowMessage, TMessage)

  TWindowMessage(uint32_t type, TString name, TWindow* target) : TMessage(type, std::move(name), 0), mTarget(target) {}

  uint32_t GetType() const { return GetCode(); }
  TWindow* GetTarget() const { return mTarget; }
  void SetTarget(TWindow* target) { mTarget = target; }

  // The message as a window message, or null for another kind.
  static TWindowMessage* Cast(TMessage* message);

 private:
  TWindow* mTarget;
};

// An engine message that stands for a message object living in Lua: it keeps
// the Lua value alive and copies its type, name and target.
// Its class name is the one Lua knows message objects by.
class TLuaWindowMessage : public TWindowMessage {
  DECLARE_KIND_NAMED(TLuaWindowMessage, TWindowMessage, "TLuaMessageWrapper")

  // Takes the Lua value on top of the stack (popped). A value that is not a
  // message of the window system leaves type 0, no name and no target.
  explicit TLuaWindowMessage(lua_State* state);

  // Pushes the Lua message object.
  void PushLuaValue() const { mLuaMessage.PushValue(); }
  // The message inside the Lua value (null when it holds none).
  TMessage* GetInner() const;

 private:
  TLuaWindowMessage(lua_State* state, const TWindowMessage* inner);

  TLuaObjectWrapper mLuaMessage;
};
