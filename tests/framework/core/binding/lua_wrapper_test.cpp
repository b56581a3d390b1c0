/*
 * Checks the handles that C++ holds on Lua values: when they are valid, how they convert, and what
 * arrives when one is pushed into another script's state. Take runs an expression in one script
 * and builds a handle from the value left on top of its stack; the tests then convert, push or
 * call it. The last case keeps handles past the end of their script.
 */
#include "../framework_fixture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/script.h"

namespace {

class HandleTest : public FrameworkTest {
 protected:
  std::shared_ptr<VScript> a = VScript::Create(mTasks);
  std::shared_ptr<VScript> b = VScript::Create(mTasks);
  void TearDown() override {
    a.reset();
    b.reset();
    FrameworkTest::TearDown();
  }
  // A handle on the value of a Lua expression in `script`.
  template <typename Handle = VLuaWrapper>
  std::shared_ptr<Handle> Take(VScript& script, const std::string& expression) {
    // EXPECT is used because ASSERT cannot return from a function that yields a value. The global
    // also keeps the value reachable for Lua's collector.
    EXPECT_EQ(Run(script.GetState(), "taken = " + expression), "");
    lua_getglobal(script.GetState(), "taken");
    return std::make_shared<Handle>(script.GetState());
  }
};

TEST_F(HandleTest, NilsEmptyStacksAndNullStatesGiveInvalidHandles) {
  lua_State* L = a->GetState();
  lua_settop(L, 0);
  EXPECT_FALSE(VLuaWrapper(L).IsValid());
  EXPECT_EQ(lua_gettop(L), 0);
  // The constructor takes the nil off the stack although no valid handle results: the top goes
  // from 1 back to 0.
  lua_pushnil(L);
  EXPECT_FALSE(VLuaWrapper(L).IsValid());
  EXPECT_EQ(lua_gettop(L), 0);
  VLuaWrapper none(nullptr);
  EXPECT_FALSE(none.Push());
  EXPECT_EQ(none.ToNumber(), 0);
}

TEST_F(HandleTest, ConversionsFollowTheRecordedType) {
  // Text is true only when it spells "true" in any case, so 'yes' is false. A number is true
  // unless it equals 0, which NaN (0/0) does not.
  const struct {
    const char* expression;
    bool truth;
  } cases[] = {{"true", true}, {"false", false}, {"0", false}, {"2", true}, {"'TrUe'", true},
               {"'yes'", false}, {"{}", false}, {"0/0", true}};
  for (const auto& c : cases) EXPECT_EQ(Take(*a, c.expression)->ToBool(), c.truth) << c.expression;
  EXPECT_EQ(Take(*a, "'12.5'")->ToNumber(), 12.5);
  EXPECT_STREQ(Take(*a, "7")->ToString().CStr(), "7");
  EXPECT_STREQ(Take(*a, "{}")->ToString().CStr(), "");
}

TEST_F(HandleTest, ValuesMoveWithinAWorldAndCopyBetweenWorlds) {
  // The thread is still waiting in its Yield when the handle is taken.
  ASSERT_EQ(Run(a->GetState(), "co = NewThread(); co.Start(function() captured = {1, 2}; Yield(1000) end)"), "");
  // Taken inside the thread, the value lives in the root state.
  auto inThread = Take(*a, "captured");
  EXPECT_EQ(inThread->GetState(), a->GetState());

  // Of these seven entries five arrive: n, s, [2], f and sub. The Lua function g and the entry
  // with a table as its key are left out, while print, a C function, goes across.
  auto table = Take(*a, "{ n = 1, s = 'x', [2] = true, f = print, g = function() end, [{}] = 1, sub = { deep = 3 } }");
  ASSERT_TRUE(table->Push(b->GetState()));
  lua_setglobal(b->GetState(), "copy");
  ASSERT_EQ(Run(b->GetState(), "r = copy.n .. copy.s .. tostring(copy[2]) .. type(copy.f) .. type(copy.g) .. copy.sub.deep\n"
                               "keys = 0; for k in pairs(copy) do keys = keys + 1 end"),
            "");
  EXPECT_EQ(Global(b->GetState(), "r"), "1xtruefunctionnil3");
  EXPECT_EQ(Global(b->GetState(), "keys"), "5");
  // Inside a table a Lua function is skipped and the rest is copied; on its own there is nothing
  // to hand over, so Push fails.
  EXPECT_FALSE(Take(*a, "function() end")->Push(b->GetState()));
  // A table that holds itself is copied without its loop.
  auto loop = Take(*a, "(function() local t = { v = 1 }; t.me = t; return t end)()");
  ASSERT_TRUE(loop->Push(b->GetState()));
  lua_setglobal(b->GetState(), "loop");
  ASSERT_EQ(Run(b->GetState(), "lv = loop.v; lm = loop.me"), "");
  EXPECT_EQ(Global(b->GetState(), "lm"), "nil");
}

TEST_F(HandleTest, HandlesIntoAClosedWorldBecomeInvalid) {
  auto value = Take(*a, "{ 1 }");
  auto function = Take<VLuaFunction>(*a, "function() error('x') end");
  // An error raised by the function comes back as a null result.
  EXPECT_EQ(function->Call(0, 0), nullptr);
  a->Destroy();
  Step(0);
  EXPECT_FALSE(value->IsValid());
  // The target world is still open; the push fails because the value's own world is gone.
  EXPECT_FALSE(value->Push(b->GetState()));
  EXPECT_EQ(function->Call(0, 1), nullptr);
  value.reset();  // touches no state
}

}  // namespace
