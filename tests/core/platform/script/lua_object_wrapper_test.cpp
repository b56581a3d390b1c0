/*
 * Checks how long a wrapper keeps its Lua value alive and when a deferred delete takes place. The
 * wrapper holds its value in the registry under its own address, and deleting it clears that entry
 * so the collector can take the value. DeleteLater hands the wrapper to the script that owns the
 * state, which deletes it at the start of its next run or resume, or when it is destroyed itself;
 * with no owning script it is deleted at once.
 */
#include "core/platform/script/lua_object_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/platform/script/lua_values.h"
#include "core/platform/script/lua_function.h"
#include "core/platform/script/lua_table.h"
#include "wrapper_fixture.h"

namespace {

// A table wrapper that says when it is deleted.
class WatchedTable : public TLuaTable {
 public:
  WatchedTable(lua_State* state, bool* deleted) : TLuaTable(state), mDeleted(deleted) {}
  // The flag belongs to the test and must outlive the wrapper, which may be deleted well after
  // DeleteLater returns.
  ~WatchedTable() override { *mDeleted = true; }

 private:
  bool* mDeleted;
};

TEST_F(WrapperTest, TheRegistryKeepsTheValueUntilTheWrapperIsDeleted) {
  PushWatchedTable();
  // The constructor takes the value off the top of the stack, hence the empty stack checked next.
  auto table = std::make_unique<TLuaTable>(L());
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_TRUE(WatchedTableAlive());
  EXPECT_EQ(table->GetString(1, "missing"), "kept");

  lua_pushlightuserdata(L(), table.get());
  lua_rawget(L(), LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_istable(L(), -1));
  lua_pop(L(), 1);

  // After the reset the address serves only as a registry key and is not dereferenced.
  const TLuaTable* address = table.get();
  table.reset();
  lua_pushlightuserdata(L(), const_cast<TLuaTable*>(address));
  lua_rawget(L(), LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
  EXPECT_FALSE(WatchedTableAlive());
}

TEST_F(WrapperTest, DeleteLaterWaitsForTheScriptsNextRunOrItsEnd) {
  for (const bool byRun : {true, false}) {
    SCOPED_TRACE(byRun ? "next run" : "destruction");
    auto script = std::make_unique<TScript>();
    lua_State* state = script->GetState();
    script->DoLuaString(kWatchedTable, -1, 1);
    bool deleted = false;
    TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(state, &deleted));
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(script->GetPendingDeleteCount(), 1u);
    // A full collection would clear watch[1] if nothing but the watch table still referred to the
    // value.
    lua_getglobal(state, "collectgarbage");
    lua_call(state, 0, 0);
    lua_getglobal(state, "watch");
    lua_rawgeti(state, -1, 1);
    EXPECT_TRUE(lua_istable(state, -1));  // still held by the pending wrapper
    lua_settop(state, 0);

    if (!byRun) {
      script.reset();
      EXPECT_TRUE(deleted);
      continue;
    }
    // RunFunction calls the function on top of the stack; collectgarbage needs no arguments, so it
    // serves as the next run.
    lua_getglobal(state, "collectgarbage");
    EXPECT_EQ(script->RunFunction(0, 0), 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(script->GetPendingDeleteCount(), 0u);
    script->DoLuaString("collectgarbage(); gone = watch[1] == nil");
    EXPECT_EQ(Global(state, "gone"), "true");
  }
}

TEST_F(WrapperTest, ResumeDeletesPendingWrappersBeforeTheCoroutineRuns) {
  // The returned function becomes the script's coroutine and stops at its first yield. On resuming
  // it collects and reads watch[1] at once, so a wrapper deleted only after the resume would leave
  // a table in seen.
  mScript.DoLuaString("return function() while true do coroutine.yield(); collectgarbage(); seen = watch[1] end end");
  ASSERT_TRUE(mScript.IsYielded());
  mScript.DoLuaString(kWatchedTable, -1, 1);
  bool deleted = false;
  TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(L(), &deleted));
  EXPECT_EQ(mScript.Resume(0), 0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Global(L(), "seen"), "nil");  // collected inside the coroutine
}

TEST_F(WrapperTest, DeleteLaterWithoutAScriptDeletesAtOnce) {
  lua_State* bare = lua_open();
  lua_newtable(bare);
  bool deleted = false;
  TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(bare, &deleted));
  EXPECT_TRUE(deleted);
  EXPECT_EQ(lua_gettop(bare), 0);
  EXPECT_EQ(LogCount("TLuaObjectWrapper::DeleteLater: no script owns this Lua state"), 1);
  // A "_SCRIPT" that names no live script counts as none.
  int notAScript = 0;
  lua_pushlightuserdata(bare, &notAScript);
  lua_setglobal(bare, "_SCRIPT");
  lua_newtable(bare);
  deleted = false;
  TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(bare, &deleted));
  EXPECT_TRUE(deleted);
  lua_close(bare);
}

}  // namespace
