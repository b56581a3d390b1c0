// Precompiled chunks: writing, reading back, byte order, and refusal of
// damaged or hostile chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lua/core/lmem.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua_test_state.h"
#include "support/limited_allocator.h"

namespace {

using lua::Instruction;

// Builds chunks byte by byte, in either byte order.
class ChunkBuilder {
public:
    // The host is taken to be little-endian: without the flag, values are copied as they lie in
    // memory, and with it they are reversed.
    explicit ChunkBuilder(bool bigEndian = false) : big_(bigEndian) {}

    // The tag decides which one of the other fields is written. The order of the fields matters,
    // because the tests fill them by position.
    struct Constant {
        int tag;
        double number = 0;
        std::string bytes;
        std::u16string wide;
    };
    // The defaults describe a function with no parameters and a frame of two registers. An empty
    // `lines` means no line information, which the loader accepts; otherwise it needs one entry
    // for each instruction.
    struct Function {
        std::optional<std::string> source = std::string("=crafted");
        int line = 0;
        int nups = 0, numparams = 0, vararg = 0, maxstack = 2;
        std::vector<int> lines;
        std::vector<std::string> upvalueNames;
        std::vector<Constant> constants;
        std::vector<Function> protos;
        std::vector<Instruction> code;
    };

    // Writes 22 bytes: 4 of signature, 10 single bytes and the 8 of the test number. `intSize`
    // changes only the announced size; i32() writes four bytes whatever it says.
    ChunkBuilder& header(int version = 0x50, double test = 3.14159265358979323846e7, int intSize = 4) {
        out_ += "\033Lua";
        byte(version);
        byte(big_ ? 0 : 1);
        byte(intSize);
        byte(4);
        byte(4);
        byte(6);
        byte(8);
        byte(9);
        byte(9);
        byte(8);
        // The test number goes through raw() like any other, so it is reversed in a big-endian
        // chunk and the loader can check its number format after swapping.
        number(test);
        return *this;
    }

    // The loader reads these fields by position alone, so their order here is the format. Nested
    // functions are written whole, by recursion, before the code of the function that holds them.
    ChunkBuilder& function(const Function& f) {
        // Size 0 marks an absent string. An empty one differs: string() gives it size 1 for its
        // final zero.
        if (f.source) string(*f.source);
        else u32(0);
        i32(f.line);
        byte(f.nups);
        byte(f.numparams);
        byte(f.vararg);
        byte(f.maxstack);
        i32(static_cast<int32_t>(f.lines.size()));
        for (int l : f.lines) i32(l);
        i32(0);  // no local variables
        i32(static_cast<int32_t>(f.upvalueNames.size()));
        for (const std::string& n : f.upvalueNames) string(n);
        i32(static_cast<int32_t>(f.constants.size()));
        for (const Constant& c : f.constants) {
            // A tag that matches none of the branches is written with no data after it, which is
            // what the case with type 7 relies on.
            byte(c.tag);
            if (c.tag == LUA_TNUMBER) number(c.number);
            else if (c.tag == LUA_TSTRING) string(c.bytes);
            else if (c.tag == LUA_TWSTRING) wstring(c.wide);
        }
        i32(static_cast<int32_t>(f.protos.size()));
        for (const Function& p : f.protos) function(p);
        i32(static_cast<int32_t>(f.code.size()));
        for (Instruction i : f.code) u32(i);
        return *this;
    }

    void byte(int b) { out_ += static_cast<char>(b); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void number(double d) { raw(&d, 8); }
    // The size counts the final zero: "abc" becomes the number 4, the three letters and a zero
    // byte, 8 bytes in all.
    void string(const std::string& s) {
        u32(static_cast<uint32_t>(s.size() + 1));
        out_ += s;
        out_ += '\0';
    }
    // The size counts characters, not bytes, and includes the final zero. Each character goes
    // through raw() separately, so the other byte order swaps the two bytes inside a character and
    // keeps the characters in sequence.
    void wstring(const std::u16string& s) {
        u32(static_cast<uint32_t>(s.size() + 1));
        for (char16_t c : s) raw(&c, 2);
        char16_t zero = 0;
        raw(&zero, 2);
    }

    const std::string& bytes() const { return out_; }

private:
    // The number 5 in four bytes comes out as 05 00 00 00, or as 00 00 00 05 when `big_` is set.
    void raw(const void* p, size_t n) {
        const char* b = static_cast<const char*>(p);
        if (big_) {
            for (size_t i = n; i > 0; i--) out_ += b[i - 1];
        } else {
            out_.append(b, n);
        }
    }

    bool big_;
    std::string out_;
};

Instruction ABC(lua::OpCode o, int a, int b, int c) { return CREATE_ABC(o, a, b, c); }
Instruction ABx(lua::OpCode o, int a, int bx) { return CREATE_ABx(o, a, bx); }
// The signed operand is stored with MAXARG_sBx added, so that a jump of -5 is held as the
// non-negative MAXARG_sBx - 5.
Instruction AsBx(lua::OpCode o, int a, int sbx) { return CREATE_ABx(o, a, sbx + MAXARG_sBx); }

// A function that returns its constant 0.
ChunkBuilder::Function returnsConstant(ChunkBuilder::Constant c) {
    // LOADK puts constant 0 into register 0. RETURN's B of 2 means one value, B - 1, starting at
    // that register.
    ChunkBuilder::Function f;
    f.constants.push_back(c);
    f.code = {ABx(lua::OP_LOADK, 0, 0), ABC(lua::OP_RETURN, 0, 2, 0)};
    return f;
}

// Loads a chunk; answers "" on success (the function stays on the stack) or the message.
std::string load(lua_State* L, const std::string& chunk, const char* name = "=test") {
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), name);
    if (status == 0) return "";
    // The text is copied before the pop, since the pointer belongs to a Lua string that may be
    // collected once it leaves the stack.
    std::string msg = lua_tostring(L, -1);
    lua_pop(L, 1);
    return msg;
}

int collect(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// lua_dump answers 1 on success and leaves the function on the stack, hence the pop. The checks
// are EXPECT because ASSERT can't be used in a function that returns a value.
std::string dumpSource(lua_State* L, const std::string& source) {
    EXPECT_EQ(luaL_loadbuffer(L, source.data(), source.size(), "=src"), 0);
    std::string chunk;
    EXPECT_EQ(lua_dump(L, collect, &chunk), 1);
    lua_pop(L, 1);
    return chunk;
}

TEST(LuaChunk, DumpAndLoadKeepConstantsAndBehaviour) {
    LuaTestState s;
    std::string chunk = dumpSource(s.L,
                                   "local w = L\"\\x263A\\x41z\"\n"
                                   "local function inner(x) return x * 2, 'in' end\n"
                                   "return w, 12.5, 'text', inner(21)");
    ASSERT_EQ(chunk.compare(0, 4, "\033Lua"), 0);
    // The header alone takes 22 bytes, so anything longer also holds a function.
    EXPECT_EQ(chunk.size() > 22, true);
    // Loading into a second state shows that the chunk carries all it needs, with nothing shared
    // from the state that compiled it.
    LuaTestState t;
    ASSERT_EQ(load(t.L, chunk), "");
    ASSERT_EQ(lua_pcall(t.L, 0, LUA_MULTRET, 0), 0);
    // The call to inner comes last in the return list, so both of its results are kept: three
    // values and then two.
    ASSERT_EQ(lua_gettop(t.L), 5);
    EXPECT_EQ(std::u16string(lua_towstring(t.L, 1)), u"\u263A\u0041z");
    EXPECT_EQ(lua_tonumber(t.L, 2), 12.5);
    EXPECT_STREQ(lua_tostring(t.L, 3), "text");
    EXPECT_EQ(lua_tonumber(t.L, 4), 42);
    EXPECT_STREQ(lua_tostring(t.L, 5), "in");

    // Dumping again gives the same bytes.
    lua_settop(t.L, 0);
    ASSERT_EQ(load(t.L, chunk), "");
    std::string again;
    ASSERT_EQ(lua_dump(t.L, collect, &again), 1);
    EXPECT_EQ(again, chunk);
}

// A state opened without the compiler (the core alone) loads precompiled
// chunks and refuses text with a syntax error.
TEST(LuaChunk, StateWithoutCompilerLoadsPrecompiledChunksOnly) {
    LuaTestState s;
    const std::string chunk = dumpSource(s.L, "return 6 * 7");
    // This state gets neither the compiler nor the libraries, so the chunk has to come from the
    // ordinary state above.
    lua_State* L = lua::luaE_newstate(lua::l_alloc, nullptr, nullptr);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_loadbuffer(L, "return 1", 8, "=text"), LUA_ERRSYNTAX);
    EXPECT_STREQ(lua_tostring(L, -1), "cannot compile text chunks in this state");
    lua_pop(L, 1);
    ASSERT_EQ(load(L, chunk), "");
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_close(L);
}

TEST(LuaChunk, HeaderLayoutIsFixed) {
    LuaTestState s;
    std::string chunk = dumpSource(s.L, "return 1");
    // The first 14 bytes are the signature and the single bytes that header() writes too. The last
    // 8 are its default test number, lowest byte first.
    const unsigned char expected[] = {0x1B, 'L', 'u', 'a', 0x50, 1, 4, 4, 4, 6, 8, 9, 9, 8,
                                      0xB6, 0x09, 0x93, 0x68, 0xE7, 0xF5, 0x7D, 0x41};
    ASSERT_GE(chunk.size(), sizeof(expected));
    EXPECT_EQ(memcmp(chunk.data(), expected, sizeof(expected)), 0);
}

TEST(LuaChunk, NestedFunctionSharesItsParentsSource) {
    LuaTestState s;
    std::string chunk = dumpSource(s.L, "return function() return 1 end");
    // The main function's source "=src" appears once: the nested one is written
    // as an absent string.
    EXPECT_EQ(chunk.find("=src"), chunk.rfind("=src"));
    LuaTestState t;
    ASSERT_EQ(load(t.L, chunk), "");
    ASSERT_EQ(lua_pcall(t.L, 0, 1, 0), 0);
    lua_Debug ar;
    // The '>' makes lua_getinfo take the function from the top of the stack, here the nested one
    // that the call returned. Its source must come from the parent, since its own is absent.
    ASSERT_EQ(lua_getinfo(t.L, ">S", &ar), 1);
    EXPECT_STREQ(ar.source, "=src");
}

TEST(LuaChunk, EmptyWideConstantHasSizeOne) {
    ChunkBuilder b;
    b.header().function(returnsConstant({LUA_TWSTRING, 0, "", u""}));
    const std::string& c = b.bytes();
    // tag 9, size 1, one zero character
    const char tail[] = {9, 1, 0, 0, 0, 0, 0};
    // The length is passed explicitly because the pattern contains zero bytes, at which a plain C
    // string would end.
    EXPECT_NE(c.find(std::string(tail, sizeof(tail))), std::string::npos);
    LuaTestState s;
    ASSERT_EQ(load(s.L, c), "");
    ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), 0);
    EXPECT_EQ(lua_type(s.L, -1), LUA_TWSTRING);
    EXPECT_EQ(lua_strlen(s.L, -1), 0u);

    // Dumping writes the empty wide string the same way.
    std::string chunk;
    ASSERT_EQ(load(s.L, c), "");
    ASSERT_EQ(lua_dump(s.L, collect, &chunk), 1);
    // Equal bytes show that the builder and lua_dump agree on the whole layout, not just on the
    // wide constant.
    EXPECT_EQ(chunk, c);
}

TEST(LuaChunk, OtherByteOrderIsSwapped) {
    ChunkBuilder::Function f;
    f.maxstack = 4;
    f.constants = {{LUA_TNUMBER, 1234.5, "", u""}, {LUA_TWSTRING, 0, "", u"\u263Ax"}, {LUA_TSTRING, 0, "abc", u""}};
    // Three constants go into registers 0 to 2, and RETURN's B of 4 returns those three. The
    // instructions are 32-bit words and are reversed as well, so a loader that failed to swap them
    // could not run the function.
    f.code = {ABx(lua::OP_LOADK, 0, 0), ABx(lua::OP_LOADK, 1, 1), ABx(lua::OP_LOADK, 2, 2),
              ABC(lua::OP_RETURN, 0, 4, 0)};
    f.lines = {1, 1, 1, 1};
    ChunkBuilder b(true);
    b.header().function(f);
    LuaTestState s;
    ASSERT_EQ(load(s.L, b.bytes()), "");
    ASSERT_EQ(lua_pcall(s.L, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_tonumber(s.L, 1), 1234.5);
    EXPECT_EQ(std::u16string(lua_towstring(s.L, 2)), u"\u263Ax");
    EXPECT_STREQ(lua_tostring(s.L, 3), "abc");
}

TEST(LuaChunk, DamagedHeadersAreRefused) {
    struct Case {
        std::string chunk;
        const char* message;
    };
    // Only a header is built, so a case that passes the header checks fails next for lack of a
    // function. That is why `good` itself expects the end of the file.
    auto headerOnly = [](int version, double test, int intSize) {
        ChunkBuilder b;
        b.header(version, test, intSize);
        return b.bytes();
    };
    std::string good = headerOnly(0x50, 3.14159265358979323846e7, 4);
    std::string badSignature = good;
    // Index 2 is the 'u' of the signature, after the escape character and the 'L'.
    badSignature[2] = 'X';
    // The version byte holds the major number in its high half and the minor in its low half, so
    // 0x51 is reported as 5.1.
    const Case cases[] = {
        {headerOnly(0x51, 3.14159265358979323846e7, 4), "test too new: read version 5.1; expected at most 5.0"},
        {headerOnly(0x40, 3.14159265358979323846e7, 4), "test too old: read version 4.0; expected at least 5.0"},
        {headerOnly(0x50, 0, 4), "unknown number format in test"},
        {headerOnly(0x50, 3.14159265358979323846e7, 8),
         "virtual machine mismatch in test: size of int is 4 but read 8"},
        {badSignature, "bad signature in test"},
        {good, "unexpected end of file in test"},
        {good.substr(0, 10), "unexpected end of file in test"},
    };
    LuaTestState s;
    for (const Case& c : cases) EXPECT_EQ(load(s.L, c.chunk), c.message);
}

TEST(LuaChunk, NamesInMessages) {
    ChunkBuilder b;
    b.header(0x51);
    LuaTestState s;
    // A leading '@' or '=' is dropped from the name shown. A name that starts with the escape
    // character is itself a chunk and is shown as "binary string"; any other name appears as it
    // is.
    EXPECT_EQ(load(s.L, b.bytes(), "@file.luac"), "file.luac too new: read version 5.1; expected at most 5.0");
    EXPECT_EQ(load(s.L, b.bytes(), b.bytes().c_str()),
              "binary string too new: read version 5.1; expected at most 5.0");
    EXPECT_EQ(load(s.L, b.bytes(), "plain"), "plain too new: read version 5.1; expected at most 5.0");
}

TEST(LuaChunk, HostileFunctionsAreRefused) {
    using F = ChunkBuilder::Function;
    struct Case {
        const char* what;
        F f;
        const char* message;
    };
    std::vector<Case> cases;
    // Each case starts from a valid function and changes one thing, so a refusal can be put down
    // to that change.
    auto add = [&](const char* what, auto change, const char* message) {
        F f = returnsConstant({LUA_TNUMBER, 1, "", u""});
        change(f);
        cases.push_back({what, f, message});
    };
    add("no code", [](F& f) { f.code.clear(); }, "bad code in test");
    add("no final return", [](F& f) { f.code = {ABx(lua::OP_LOADK, 0, 0)}; }, "bad code in test");
    // A frame of two registers has numbers 0 and 1, so 2 is the first one outside it.
    add("register beyond the frame", [](F& f) { f.code[0] = ABx(lua::OP_LOADK, 2, 0); }, "bad code in test");
    add("constant beyond the table", [](F& f) { f.code[0] = ABx(lua::OP_LOADK, 0, 5); }, "bad code in test");
    // The jump is inserted at position 0 and counts from the instruction after it: 100 leads to
    // 101 in a function of three instructions, and -5 in the next case leads to -4.
    add("jump outside", [](F& f) { f.code.insert(f.code.begin(), AsBx(lua::OP_JMP, 0, 100)); }, "bad code in test");
    add("jump before", [](F& f) { f.code.insert(f.code.begin(), AsBx(lua::OP_JMP, 0, -5)); }, "bad code in test");
    // Constant 0 is a number here, but a global's name has to be a string.
    add("global named by a number", [](F& f) { f.code[0] = ABx(lua::OP_GETGLOBAL, 0, 0); }, "bad code in test");
    add("upvalue that does not exist", [](F& f) { f.code[0] = ABC(lua::OP_GETUPVAL, 0, 0, 0); }, "bad code in test");
    // A comparison has to be followed by a JMP, and here LOADK follows it.
    add("test without jump", [](F& f) { f.code.insert(f.code.begin(), ABC(lua::OP_EQ, 0, 0, 0)); }, "bad code in test");
    add("too large frame", [](F& f) { f.maxstack = 251; }, "bad code in test");
    add("parameters beyond the frame", [](F& f) { f.numparams = 5; }, "bad code in test");
    // As a bare word, 50 fills only the opcode field and leaves the operands zero.
    add("unknown opcode", [](F& f) { f.code[0] = 50; }, "bad code in test");
    // The interpreter's own variants are chosen after loading; a chunk that
    // names one (here an addition of a register and a constant whose "constant"
    // is a register) is refused like any other unknown opcode.
    add("interpreter variant", [](F& f) { f.code[0] = ABC(static_cast<lua::OpCode>(lua::OP_ADD_RK), 0, 0, 0); }, "bad code in test");
    add("closure of a missing prototype", [](F& f) { f.code[0] = ABx(lua::OP_CLOSURE, 0, 0); }, "bad code in test");
    // One line is given for two instructions.
    add("line information of the wrong length", [](F& f) { f.lines = {1}; }, "bad code in test");
    // A C of 0 leaves the number of results open up to the stack top, which the next instruction
    // has to use up. LOADK does not.
    add("open call result not consumed",
        [](F& f) { f.code.insert(f.code.begin(), ABC(lua::OP_CALL, 0, 1, 0)); }, "bad code in test");
    add("upvalue names that do not match", [](F& f) { f.upvalueNames = {"a"}; },
        "bad nupvalues in test: read 1; expected 0");
    add("constant of an unknown type", [](F& f) { f.constants[0].tag = 7; }, "bad constant type (7) in test");
    add("negative line", [](F& f) { f.line = -3; }, "bad integer in test");
    LuaTestState s;
    for (const Case& c : cases) {
        ChunkBuilder b;
        b.header().function(c.f);
        EXPECT_EQ(load(s.L, b.bytes()), c.message) << c.what;
    }
    // load() pops each message, so an empty stack shows that the refused loads left nothing else
    // behind.
    EXPECT_EQ(lua_gettop(s.L), 0);
}

// Counts that announce far more data than the chunk holds fail at the end of
// the data, without allocating what they announce.
TEST(LuaChunk, AnnouncedSizesDoNotAllocate) {
    // The allocator is declared before the state and has to outlive it, because lua_close still
    // frees through it.
    test_support::LimitedAllocator counter{16u << 20};  // 16 MB at most
    lua_State* L = lua_newstate(test_support::LimitedAllocator::Allocate, &counter);
    ASSERT_NE(L, nullptr);
    struct Case {
        const char* what;
        std::string chunk;
    };
    std::vector<Case> cases;
    {  // a source string of 4 GB - 2 bytes
        ChunkBuilder b;
        b.header();
        b.u32(0xFFFFFFFEu);
        // These 8 bytes are all that follows the announced size.
        b.string("abc");
        cases.push_back({"huge string", b.bytes()});
    }
    {  // 2^31 - 1 instructions
        ChunkBuilder b;
        b.header();
        b.u32(0);
        b.i32(0);
        // The four bytes are the upvalue count, the parameter count, the vararg flag and a frame
        // of two registers.
        for (int i = 0; i < 4; i++) b.byte(i == 3 ? 2 : 0);
        b.i32(0x7FFFFFFF);
        b.i32(1);
        cases.push_back({"huge line table", b.bytes()});
    }
    {  // a wide constant of 2^31 characters
        ChunkBuilder b;
        b.header();
        std::string chunk = b.bytes();
        ChunkBuilder body;
        body.u32(0);  // no source
        body.i32(0);
        for (int i = 0; i < 4; i++) body.byte(i == 3 ? 2 : 0);
        // These three zeros are the counts of lines, local variables and upvalue names; the 1
        // after them is the count of constants.
        body.i32(0);
        body.i32(0);
        body.i32(0);
        body.i32(1);
        body.byte(LUA_TWSTRING);
        // At two bytes a character this is 2^32 bytes, which would be 0 in 32-bit arithmetic. The
        // case therefore also covers a byte size that wraps round.
        body.u32(0x80000000u);
        body.u32(0x41414141u);
        cases.push_back({"huge wide constant", chunk + body.bytes()});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(load(L, c.chunk), "unexpected end of file in test") << c.what;
        EXPECT_LT(counter.Peak(), 4u << 20) << c.what;
    }
    lua_close(L);
    // Everything allocated must have been given back, including what the loads that failed midway
    // had taken.
    EXPECT_EQ(counter.Used(), 0u);
}

TEST(LuaChunk, DeeplyNestedFunctionsAreRefused) {
    ChunkBuilder::Function f = returnsConstant({LUA_TNUMBER, 1, "", u""});
    // Each round wraps the function so far in a new one, giving 301 functions, each inside the
    // next.
    for (int i = 0; i < 300; i++) {
        ChunkBuilder::Function outer = returnsConstant({LUA_TNUMBER, 1, "", u""});
        outer.protos.push_back(f);
        f = outer;
    }
    ChunkBuilder b;
    b.header().function(f);
    LuaTestState s;
    EXPECT_EQ(load(s.L, b.bytes()), "functions nested too deeply in test");
}

TEST(LuaChunk, MainFunctionUpvaluesStartAsNil) {
    ChunkBuilder::Function f;
    // The function has one upvalue but no upvalue names, which the loader accepts: names may be
    // left out, but if present their number has to match.
    f.nups = 1;
    f.code = {ABC(lua::OP_GETUPVAL, 0, 0, 0), ABC(lua::OP_RETURN, 0, 2, 0)};
    ChunkBuilder b;
    b.header().function(f);
    LuaTestState s;
    ASSERT_EQ(load(s.L, b.bytes()), "");
    ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), 0);
    EXPECT_TRUE(lua_isnil(s.L, -1));
}

TEST(LuaChunk, MethodCallWithANumberKeyIsAnOrdinaryIndex) {
    ChunkBuilder::Function f;
    f.maxstack = 3;
    f.constants = {{LUA_TNUMBER, 1, "", u""}};
    // SELF copies the table from register 0 to register 2 and puts the indexed value into register
    // 1, hence the frame of three. A C operand from MAXSTACK upwards means a constant, here the
    // number 1. The table is empty, so the result is nil.
    f.code = {ABC(lua::OP_NEWTABLE, 0, 0, 0), ABC(lua::OP_SELF, 1, 0, MAXSTACK + 0), ABC(lua::OP_RETURN, 1, 2, 0)};
    ChunkBuilder b;
    b.header().function(f);
    LuaTestState s;
    ASSERT_EQ(load(s.L, b.bytes()), "");
    ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), 0);
    EXPECT_TRUE(lua_isnil(s.L, -1));
}

// A closure that captures the register its caller then calls it from can
// overwrite its own function slot; the running function must not be lost.
TEST(LuaChunk, FunctionSlotOverwrittenThroughAnUpvalue) {
    for (bool fail : {false, true}) {
        ChunkBuilder::Function inner;
        inner.nups = 1;
        inner.constants = {{LUA_TNUMBER, 1, "", u""}};
        // Register 0 was never set and holds nil, so this writes nil through the upvalue into the
        // caller's register 2, the slot of the function now running.
        inner.code = {ABC(lua::OP_SETUPVAL, 0, 0, 0)};
        // Register 1 is nil too, so adding constant 0 raises an error. Its message has to be built
        // while the function's own slot no longer holds the function.
        if (fail) inner.code.push_back(ABC(lua::OP_ADD, 0, 1, MAXSTACK + 0));
        inner.code.push_back(ABC(lua::OP_RETURN, 0, 1, 0));
        ChunkBuilder::Function main;
        main.maxstack = 4;
        main.constants = {{LUA_TNUMBER, 1, "", u""}};
        main.protos = {inner};
        // The first MOVE is not executed as a move: following CLOSURE, it says that upvalue 0
        // captures register 2. The second MOVE then puts the closure into that same register, from
        // which CALL runs it without arguments and expects one result.
        main.code = {ABx(lua::OP_LOADK, 0, 0), ABx(lua::OP_CLOSURE, 1, 0), ABC(lua::OP_MOVE, 0, 2, 0),
                     ABC(lua::OP_MOVE, 2, 1, 0), ABC(lua::OP_CALL, 2, 1, 2), ABC(lua::OP_RETURN, 2, 2, 0)};
        ChunkBuilder b;
        b.header().function(main);
        LuaTestState s;
        ASSERT_EQ(load(s.L, b.bytes()), "");
        int status = lua_pcall(s.L, 0, 1, 0);
        if (fail) {
            ASSERT_EQ(status, LUA_ERRRUN);
            EXPECT_NE(std::string(lua_tostring(s.L, -1)).find("attempt to perform arithmetic"), std::string::npos);
        } else {
            ASSERT_EQ(status, 0);
            EXPECT_TRUE(lua_isnil(s.L, -1));
        }
    }
}

TEST(LuaChunk, WriterAnswerDoesNotStopTheOutput) {
    LuaTestState s;
    const std::string whole = dumpSource(s.L, "return 1");
    ASSERT_EQ(luaL_loadbuffer(s.L, "return 1", 8, "=src"), 0);
    std::string seen;
    ASSERT_EQ(lua_dump(
                  s.L,
                  [](lua_State*, const void* p, size_t sz, void* ud) {
                      static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
                      // The writer answers 1 for every piece it is given, yet lua_dump still
                      // reports success and passes on the complete chunk.
                      return 1;
                  },
                  &seen),
              1);
    EXPECT_EQ(seen, whole);
}

// A call whose function register lies below a local that a closure captured
// (the checker lets such a chunk through): the called function's frame then
// holds that local, and its return closes the upvalue with the value it left
// there, as every return closes what is open at or above its base. The
// caller's later write to its own register is no longer seen by the closure.
TEST(LuaChunk, ReturnClosesACallersUpvalueInsideTheCalledFrame) {
    LuaTestState s;
    std::string chunk = dumpSource(s.L,
                                   "local f = function() local a, b = 7, 8 return a end\n"
                                   "local x = 1\n"
                                   "get = function() return x end\n"
                                   "local r = f()\n"
                                   "x = 99\n"
                                   "return get()");
    // `local r = f()' is CALL 2 1 2 (f moved to register 2); A becomes 0, so
    // that f's frame starts at register 1, where x lives.
    const Instruction call = ABC(lua::OP_CALL, 2, 1, 2);
    // The instruction is searched for as it lies in memory, which works because lua_dump writes in
    // the host's byte order.
    std::string word(reinterpret_cast<const char*>(&call), sizeof(call));
    size_t at = chunk.find(word);
    ASSERT_NE(at, std::string::npos);
    // The word must occur only once, or the patch might change some other call.
    ASSERT_EQ(chunk.find(word, at + 1), std::string::npos);
    const Instruction patched = ABC(lua::OP_CALL, 0, 1, 2);
    // The replacement has the same length, so the sizes and counts in the rest of the chunk still
    // hold.
    chunk.replace(at, sizeof(patched), reinterpret_cast<const char*>(&patched), sizeof(patched));
    LuaTestState t;
    ASSERT_EQ(load(t.L, chunk), "");
    ASSERT_EQ(lua_pcall(t.L, 0, 1, 0), 0) << lua_tostring(t.L, -1);
    // In f's frame the local `a` is register 0, which is the caller's register 1, so 7 lands in
    // x's place. The return closes the upvalue with that 7, and the 99 stored afterwards goes only
    // to the register.
    EXPECT_EQ(lua_tonumber(t.L, -1), 7);
}

}  // namespace
