// Fuzz target: runs arbitrary bytes as a script in a fresh state with the
// base (and coroutine), table, string, math and debug libraries. Left out,
// besides io and os, are the functions that reach the machine's files or
// standard input (loadfile, dofile, require, debug.debug) and debug.sethook,
// which would let a script lift its instruction budget. Standard output goes
// to /dev/null, so print runs but writes nothing.
//
// Built with FUZZ_UNDER_HOOKS (the target fuzz_lua_hooks), every thread also
// has call, return and line hooks, and at each of those events the hook runs
// a script function that reads every level of the stack (its function, name,
// lines, every local) and the traceback: the stack and the array of call
// records grow under the interpreter wherever a hook can run. The levels read
// draw on the instruction budget, since hooks run outside the count.
//
// Each run has a memory limit (allocations beyond it fail, as on a machine
// without more memory) and an instruction budget: a count hook on every
// thread raises an error once the budget is spent, and from then on at every
// instruction, so a script that catches the error cannot keep running.
// Functions of the libraries that run long inside one call (a pattern that
// backtracks without end) are out of the budget's reach and show as timeouts. After
// the state is closed every byte it allocated must have come back; if not,
// the run aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"
#include "support/limited_allocator.h"
#include "support/lua_instruction_budget.h"

namespace {

constexpr size_t kMemoryLimit = 32u << 20;
// The budget keeps every run short, so that a timeout means a real hang.
// Under the sanitizers a raised and caught error costs as much as a thousand
// plain instructions, and one instruction can copy megabytes; so the budget
// is small, checked often, and growing allocations draw on it too.
constexpr long kInstructionBudget = 100'000;
constexpr int kHookInterval = 100;
constexpr size_t kBytesPerInstruction = 256;

// The resources of the running script; the fuzzer runs one input at a time.
struct ScriptRun {
    test_support::LimitedAllocator memory{kMemoryLimit};
    test_support::LuaInstructionBudget budget{kInstructionBudget, kHookInterval};
};
ScriptRun* gRun = nullptr;

// The memory limit's allocator; a growth within the limit also draws on the
// instruction budget.
void* LimitedAllocate(void* ud, void* block, size_t oldsize, size_t newsize, int tag, int hint) {
    auto* run = static_cast<ScriptRun*>(ud);
    if (newsize > oldsize && run->memory.Used() - oldsize + newsize <= kMemoryLimit) {
        run->budget.Spend(static_cast<long>((newsize - oldsize) / kBytesPerInstruction));
    }
    return test_support::LimitedAllocator::Allocate(&run->memory, block, oldsize, newsize, tag, hint);
}

#if defined(FUZZ_UNDER_HOOKS)
// The inspecting function, made before the script runs (so that the script
// cannot change the library functions it uses): reads every level below the
// hook and answers how many there were.
constexpr char kInspector[] = R"(
local getinfo, getlocal, traceback = debug.getinfo, debug.getlocal, debug.traceback
return function()
  local level = 2
  while getinfo(level, "nSluf") do
    local i = 1
    while getlocal(level, i) do i = i + 1 end
    getlocal(level, -1)
    getlocal(level, -2147483648)
    level = level + 1
  end
  traceback("inspected")
  return level
end
)";
// The registry key of the inspecting function.
const char kInspectorKey = 0;
// What reading one level costs, in instructions of the budget.
constexpr long kInstructionsPerLevel = 10;

void InspectingHook(lua_State* L, lua_Debug* ar) {
    if (ar->event == LUA_HOOKCOUNT) {
        test_support::LuaInstructionBudget::Hook(L, ar);
        return;
    }
    lua_pushlightuserdata(L, const_cast<char*>(&kInspectorKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_call(L, 0, 1);
    const long levels = static_cast<long>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    // (count events that fall inside the inspection are lost: the reading
    // is paid for here)
    gRun->budget.SpendInHook(L, levels * kInstructionsPerLevel);
}

void SetBudgetHook(lua_State* thread) {
    gRun->budget.Install(thread, InspectingHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE);
}

// Makes the inspecting function; the main thread's hook is set only then.
void OpenInspector(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kInspectorKey));
    if (luaL_loadbuffer(L, kInspector, sizeof kInspector - 1, "=inspector") != 0) lua_error(L);
    lua_call(L, 0, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    SetBudgetHook(L);
}
#else
void SetBudgetHook(lua_State* thread) { gRun->budget.Install(thread); }
#endif

// Calls the library function in upvalue 1 with the arguments and gives the
// new coroutine it makes the budget hook: coroutine.create answers the
// thread, coroutine.wrap a function holding it as its first upvalue.
int WithBudgetHook(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    if (lua_State* thread = lua_tothread(L, -1)) {
        SetBudgetHook(thread);
    } else if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1) != nullptr) {
        if (lua_State* wrapped = lua_tothread(L, -1)) SetBudgetHook(wrapped);
        lua_pop(L, 1);
    }
    return 1;
}

void RemoveField(lua_State* L, const char* table, const char* name) {
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void HookField(lua_State* L, const char* table, const char* name) {
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_pushstring(L, name);
    lua_rawget(L, -3);
    lua_pushcclosure(L, WithBudgetHook, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int OpenLibraries(lua_State* L) {
    const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math, luaopen_debug};
    for (lua_CFunction open : openers) {
        open(L);
        lua_settop(L, 0);
    }
    for (const char* name : {"loadfile", "dofile", "require"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
#if defined(FUZZ_UNDER_HOOKS)
    OpenInspector(L);
#endif
    RemoveField(L, "debug", "debug");
    RemoveField(L, "debug", "sethook");
    HookField(L, "coroutine", "create");
    HookField(L, "coroutine", "wrap");
    return 0;
}

struct Input {
    const char* data;
    size_t size;
};

const char* ReadInput(lua_State*, void* ud, size_t* size) {
    auto* input = static_cast<Input*>(ud);
    *size = input->size;
    input->size = 0;
    return *size != 0 ? input->data : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Precompiled chunks (first byte ESC) belong to the chunk reader's target.
    if (size > 0 && data[0] == 0x1B) return 0;
    ScriptRun run;
    gRun = &run;
    lua_State* L = lua_newstate(LimitedAllocate, &run);
    if (L != nullptr) {
        run.budget.Install(L);  // (under hooks, the inspecting hook follows once the libraries are open)
        if (lua_cpcall(L, OpenLibraries, nullptr) == 0) {
            Input input{reinterpret_cast<const char*>(data), size};
            if (lua_load(L, ReadInput, &input, "=fuzz") == 0) lua_pcall(L, 0, 0, 0);
        }
        lua_close(L);
    }
    gRun = nullptr;
    if (run.memory.Used() != 0) {
        std::fprintf(stderr, "the closed state kept %zu bytes\n", run.memory.Used());
        std::abort();
    }
    return 0;
}
