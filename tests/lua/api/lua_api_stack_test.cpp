// The C interface: indices, pushes, per-type metatables, table sizes, userdata.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua_test_state.h"

namespace {

TEST(LuaApiStack, RegistrySlotsAreReadableByNumber) {
    LuaTestState s(false);
    lua_State* L = s.L;
    lua_pushstring(L, "kept");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(lua_gettop(L), 0);

    lua_pushvalue(L, lua_refindex(ref));
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    EXPECT_STREQ(lua_tostring(L, lua_refindex(ref)), "kept");
    EXPECT_EQ(lua_type(L, lua_refindex(ref + 100)), LUA_TNIL);  // an absent key reads as nil
    lua_pushvalue(L, lua_refindex(ref + 100));
    EXPECT_TRUE(lua_isnil(L, -1));

    // Writing through the index stores into the registry, for an absent key too,
    // and leaves the shared nil value alone.
    lua_pushnumber(L, 7);
    lua_replace(L, lua_refindex(ref));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    lua_pushnumber(L, 8);
    lua_replace(L, lua_refindex(ref + 100));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref + 100);
    EXPECT_EQ(lua_tonumber(L, -1), 8);
    EXPECT_EQ(lua_type(L, lua_refindex(ref + 101)), LUA_TNIL);
}

TEST(LuaApiStack, UpvalueIndicesBeyondTheCountAreNotAcceptable) {
    LuaTestState s(false);
    lua_State* L = s.L;
    lua_pushnumber(L, 1);
    lua_pushcclosure(
        L,
        [](lua_State* L) {
            lua_pushnumber(L, lua_type(L, lua_upvalueindex(1)));
            lua_pushnumber(L, lua_type(L, lua_upvalueindex(2)));
            return 2;
        },
        1);
    lua_call(L, 0, 2);
    EXPECT_EQ(lua_tonumber(L, 1), LUA_TNUMBER);
    EXPECT_EQ(lua_tonumber(L, 2), LUA_TNONE);
}

TEST(LuaApiStack, PushesGrowTheStackBeyondTheGuaranteedSlots) {
    LuaTestState s(false);
    lua_State* L = s.L;
    lua_pushcfunction(L, [](lua_State* L) {
        for (int i = 0; i < 1000; i++) {
            switch (i % 4) {
                case 0: lua_pushnumber(L, i); break;
                case 1: lua_pushstring(L, "x"); break;
                case 2: lua_newtable(L); break;
                default: lua_pushvalue(L, -1); break;
            }
        }
        return lua_gettop(L);
    });
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(L), 1000);
    EXPECT_EQ(lua_tonumber(L, 1), 0);
    EXPECT_EQ(lua_tonumber(L, 997), 996);
}

// A comparison whose tag method is called when the stack is full up to its
// last slot: the room for the tag method's result moves the stack, and the
// operands, read from the old block, must have been taken before.
TEST(LuaApiStack, ComparisonTagMethodsAtAFullStack) {
    LuaTestState s;
    lua_State* L = s.L;
    ASSERT_EQ(s.run("local mt = {__lt = function(a, b) return a.v < b.v end,"
                    "              __eq = function(a, b) return a.v == b.v end}\n"
                    "a = setmetatable({v = 1}, mt) b = setmetatable({v = 2}, mt) c = setmetatable({v = 1}, mt)"),
              "");
    for (const char* name : {"a", "b", "c"}) lua_getglobal(L, name);
    while (L->stack_last - L->top != 1) lua_pushnil(L);
    EXPECT_TRUE(lua_lessthan(L, 1, 2));
    while (L->stack_last - L->top != 1) lua_pushnil(L);
    EXPECT_TRUE(lua_equal(L, 1, 3));
}

TEST(LuaApiStack, TypeMetatables) {
    LuaTestState s(false);
    lua_State* L = s.L;
    // A new table carries the table type's metatable; without one, the default.
    lua_newtable(L);
    ASSERT_EQ(lua_getmetatable(L, -1), 1);
    lua_gettypemetatable(L, LUA_TTABLE);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 1);
    lua_pushnil(L);
    lua_setmetatable(L, 1);
    ASSERT_EQ(lua_getmetatable(L, 1), 1);
    lua_gettypemetatable(L, LUA_TTABLE);
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);

    // Values other than tables and userdata answer their type's table; nil has none.
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua_getmetatable(L, 1), 1);
    lua_gettypemetatable(L, LUA_TNUMBER);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    lua_pushnil(L);
    EXPECT_EQ(lua_getmetatable(L, 1), 0);
    EXPECT_EQ(lua_getmetatable(L, 5), 0);  // not an acceptable index
    EXPECT_EQ(lua_gettop(L), 1);

    // Replacing the table slot affects tables made afterwards only.
    lua_settop(L, 0);
    lua_newtable(L);  // 1: made before
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_settypemetatable(L, LUA_TTABLE);  // 2: the new slot
    lua_newtable(L);  // 3: made after
    lua_getmetatable(L, 1);
    EXPECT_FALSE(lua_rawequal(L, -1, 2));
    lua_getmetatable(L, 3);
    EXPECT_TRUE(lua_rawequal(L, -1, 2));
    // A value that is not a table leaves the slot unchanged.
    lua_pushnumber(L, 3);
    lua_settypemetatable(L, LUA_TTABLE);
    lua_gettypemetatable(L, LUA_TTABLE);
    EXPECT_TRUE(lua_rawequal(L, -1, 2));
}

TEST(LuaApiStack, TableSizes) {
    struct Case {
        const char* table;
        int size;
    };
    const Case cases[] = {
        {"{1, 2, 3}", 3},
        {"{n = 10}", 10},
        {"{n = 2.7, 1, 2, 3}", 2},
        {"{[7] = true}", 7},
        {"{[2.5] = true}", 2},
        {"{}", 0},
        {"{1, nil, 3}", 3},
        {"{[-4] = 1}", 0},
        {"{1, 2, [100] = 1, x = 5}", 100},
    };
    LuaTestState s(false);
    for (const Case& c : cases) {
        std::string code = std::string("return ") + c.table;
        ASSERT_EQ(luaL_loadbuffer(s.L, code.data(), code.size(), "=t"), 0);
        ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), 0);
        EXPECT_EQ(lua_gettablesize(s.L, -1), c.size) << c.table;
        lua_pop(s.L, 1);
    }
}

TEST(LuaApiStack, UserdataSizesAndBoxedPointers) {
    LuaTestState s(false);
    lua_State* L = s.L;
    void* block = lua_newuserdata(L, 5);
    ASSERT_NE(block, nullptr);
    const lua::Udata* u = static_cast<const lua::Udata*>(block) - 1;
    EXPECT_EQ(u->uv.len, 6u);  // odd sizes are made even
    EXPECT_EQ(lua_touserdata(L, -1), block);

    int value = 42;
    lua_pushboxeduserdata(L, &value);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_touserdata(L, -1), &value);
    EXPECT_EQ(lua_topointer(L, -1), &value);
    ASSERT_EQ(lua_getmetatable(L, -1), 1);  // the userdata type's metatable
    lua_gettypemetatable(L, LUA_TUSERDATA);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

TEST(LuaApiStack, ConversionsBetweenTheStringKinds) {
    LuaTestState s(false);
    lua_State* L = s.L;
    lua_pushnumber(L, 12);
    const lua_WChar* w = lua_towstring(L, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::u16string(w), u"12");
    EXPECT_EQ(lua_type(L, 1), LUA_TWSTRING);  // converted in place
    EXPECT_EQ(lua_tostring(L, 1), nullptr);  // no conversion between the kinds
    EXPECT_TRUE(lua_isstring(L, 1));
    EXPECT_EQ(lua_strlen(L, 1), 2u);
    EXPECT_EQ(lua_tonumber(L, 1), 12);

    lua_pushstring(L, "ab");
    EXPECT_EQ(lua_towstring(L, 2), nullptr);
    lua_pushwstring(L, u"ab");
    EXPECT_FALSE(lua_rawequal(L, 2, 3));
    EXPECT_FALSE(lua_equal(L, 2, 3));
    lua_pushwstring(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, 4));

    // A byte string and a wide string are two keys of one table.
    lua_newtable(L);
    lua_pushvalue(L, 2);
    lua_pushnumber(L, 1);
    lua_rawset(L, -3);
    lua_pushvalue(L, 3);
    lua_pushnumber(L, 2);
    lua_rawset(L, -3);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_pop(L, 1);
    lua_pushvalue(L, 3);
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tonumber(L, -1), 2);
}

int wideLength(lua_State* L) {
    size_t len = 0;
    luaL_checklwstring(L, 1, &len);
    lua_pushnumber(L, static_cast<lua_Number>(len));
    return 1;
}

TEST(LuaApiStack, WideArgumentCheckNamesBothTypes) {
    LuaTestState s(false);
    luaopen_base(s.L);
    lua_register(s.L, "wide", wideLength);
    EXPECT_EQ(s.eval("wide(L\"abc\")"), "3");
    EXPECT_EQ(s.eval("wide(12)"), "2");
    EXPECT_EQ(s.run("wide('abc')"), "test:1: bad argument #1 to `wide' (wstring expected, got string)");
}

TEST(LuaApiStack, WideBufferFlushesAndJoins) {
    LuaTestState s(false);
    lua_State* L = s.L;
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    std::u16string text;
    for (int i = 0; i < 300; i++) text += static_cast<char16_t>(0x100 + i);
    luaL_addlwstring(&b, text.data(), text.size());
    EXPECT_EQ(b.lvl, 1);  // one flush of 256 characters
    luaL_pushresult(&b);
    ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
    EXPECT_EQ(lua_strlen(L, -1), 300u);
    EXPECT_EQ(std::u16string(lua_towstring(L, -1)), text);

    luaL_wbuffinit(L, &b);  // nothing added: the empty byte string
    luaL_pushresult(&b);
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    EXPECT_EQ(lua_strlen(L, -1), 0u);
}

TEST(LuaApiStack, WideBufferTakesWideValues) {
    LuaTestState s(false);
    lua_State* L = s.L;
    const std::u16string head = u"h\u00e9";
    const std::u16string piece = u"\u4e2d\u6587";
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    luaL_addlwstring(&b, head.data(), head.size());
    lua_pushlwstring(L, piece.data(), piece.size());  // short enough for the inline part
    luaL_addvalue(&b);
    luaL_addlwstring(&b, head.data(), head.size());
    luaL_pushresult(&b);
    ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
    EXPECT_EQ(std::u16string(lua_towstring(L, -1), lua_strlen(L, -1)), head + piece + head);
}

TEST(LuaApiStack, ByteBufferJoinsLongText) {
    LuaTestState s(false);
    lua_State* L = s.L;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    std::string expected;
    for (int i = 0; i < 2000; i++) {
        std::string piece = std::to_string(i) + ",";
        luaL_addstring(&b, piece.c_str());
        expected += piece;
        if (i % 100 == 0) {
            lua_pushnumber(L, i);
            luaL_addvalue(&b);
            expected += std::to_string(i);
        }
    }
    luaL_pushresult(&b);
    EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), expected);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST(LuaApiStack, ReferencesAreReused) {
    LuaTestState s(false);
    lua_State* L = s.L;
    lua_pushstring(L, "a");
    int a = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "b");
    int b = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_NE(a, b);
    lua_pushnil(L);
    EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), LUA_REFNIL);
    luaL_unref(L, LUA_REGISTRYINDEX, a);
    lua_pushstring(L, "c");
    EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), a);
    lua_rawgeti(L, LUA_REGISTRYINDEX, a);
    EXPECT_STREQ(lua_tostring(L, -1), "c");
}

// Registry slot 1 is not the auxiliary library's: the engine's script
// states mark their root state there, and references made and freed around
// it leave it as it was.
TEST(LuaApiStack, ReferencesLeaveRegistrySlotOneAlone) {
    LuaTestState s(false);
    lua_State* L = s.L;
    lua_pushlightuserdata(L, L);
    lua_rawseti(L, LUA_REGISTRYINDEX, 1);
    lua_pushstring(L, "a");
    const int a = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "b");
    const int b = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_GT(a, 2);
    EXPECT_GT(b, 2);
    luaL_unref(L, LUA_REGISTRYINDEX, a);
    luaL_unref(L, LUA_REGISTRYINDEX, b);
    lua_rawgeti(L, LUA_REGISTRYINDEX, 1);
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(L));
    lua_pop(L, 1);
    lua_pushstring(L, "c");
    EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), b);  // the last freed comes back first
    lua_rawgeti(L, LUA_REGISTRYINDEX, 1);
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(L));
}

TEST(LuaApiStack, BaseLibraryRecordsTypeMetatablesInTheRegistry) {
    LuaTestState s(false);
    lua_State* L = s.L;
    luaopen_base(L);
    lua_settop(L, 0);
    const char* names[] = {"_boolean", "_lightuserdata", "_number", "_string", "_table",
                           "_function", "_userdata", "_thread", "_wstring"};
    for (int tag = 1; tag <= 9; tag++) {
        lua_pushstring(L, names[tag - 1]);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_gettypemetatable(L, tag);
        EXPECT_TRUE(lua_istable(L, -2)) << names[tag - 1];
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << names[tag - 1];
        lua_settop(L, 0);
    }
    // Opening the string library later replaces the slot, not the registry field.
    luaopen_string(L);
    lua_settop(L, 0);
    lua_pushstring(L, "_string");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_gettypemetatable(L, LUA_TSTRING);
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(s.eval("rawget(_G, '_string')"), "nil");
}

}  // namespace
