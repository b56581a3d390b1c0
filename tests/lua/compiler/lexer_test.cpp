// Token streams and lexical errors of the script language's lexer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lua/compiler/llex.h"
#include "lua/core/ldo.h"
#include "lua/core/lmem.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/lzio.h"
#include "lua/lua.h"

namespace lua {
namespace {

// Runs the lexer over texts held in memory and compares the tokens, or the error message, with an
// expected string. The fixture's lex packs the text into a LexRun and calls lexAll under
// luaD_rawrunprotected. lexAll feeds the bytes through a Source and readOnce into a ZIO, then
// calls luaX_lex until TK_EOS, adding one string per token to the run. A raised error comes back
// as a status, with its message on top of the Lua stack.
struct Source {
    std::string bytes;
    bool done = false;
};

// Serves the whole text as one chunk on the first call, then null with size 0 for the end of
// input. The chunk points into the Source's own string, so the Source must stay alive and
// unchanged while the ZIO reads.
const char* readOnce(::lua_State*, void* ud, size_t* size) {
    auto* source = static_cast<Source*>(ud);
    if (source->done || source->bytes.empty()) {
        *size = 0;
        return nullptr;
    }
    source->done = true;
    *size = source->bytes.size();
    return source->bytes.data();
}

// Shows a byte string with printable characters as they are and the others
// as three-digit decimal escapes.
std::string showBytes(const char* s, size_t len) {
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        // Unsigned, so that byte 0xE9 shows as \233; a negative char would reach %u as a huge
        // number.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The backslash is escaped too, as \092, so that an escape in the result can't be mistaken
        // for literal text.
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03u", c);
            out += esc;
        }
    }
    return out;
}

std::string showUnits(const lua_WChar* s, size_t len) {
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        if (s[i] >= 32 && s[i] < 127 && s[i] != '\\') {
            out += static_cast<char>(s[i]);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(s[i]));
            out += esc;
        }
    }
    return out;
}

// Carries input and results through the single void* that a protected call passes on. Tokens
// gathered before an error stay in it, but lex then answers the message alone.
struct LexRun {
    std::string text;
    bool wide;
    std::vector<std::string> tokens;
};

// Frees the token buffer also when a lexical error unwinds the reader.
struct BufferHolder {
    ::lua_State* L;
    Mbuffer buff;
    explicit BufferHolder(::lua_State* state) : L(state) { luaZ_initbuffer(L, &buff); }
    ~BufferHolder() { luaZ_freebuffer(L, &buff); }
};

void lexAll(::lua_State* L, void* ud) {
    auto* run = static_cast<LexRun*>(ud);
    Source source{run->text};
    ZIO z;
    luaZ_init(&z, readOnce, &source, "=lex");
    // Set after luaZ_init and before the lexer gets the stream, so that no character is read at
    // the wrong width.
    z.wide = run->wide ? 1 : 0;
    // Must exist before lexing starts, as ls.buff points into it.
    BufferHolder holder(L);
    LexState ls;
    ls.buff = &holder.buff;
    ls.nestlevel = 0;
    luaX_setinput(L, &ls, &z, luaS_new(L, "=lex"));
    for (;;) {
        SemInfo info;
        const int token = luaX_lex(&ls, &info);
        if (token == TK_EOS) break;
        switch (token) {
            case TK_NAME:
                // Copies the name out of the Lua string, so the result doesn't depend on how long
                // the state keeps it.
                run->tokens.push_back(getstr(info.ts));
                break;
            case TK_NUMBER: {
                char num[64];
                // Fourteen digits show 4294967295 in full, and %g drops the fraction of whole
                // numbers, so 0x1F reads 31.
                std::snprintf(num, sizeof num, "%.14g", info.r);
                run->tokens.push_back(num);
                break;
            }
            case TK_STRING:
                // Goes by the stored length, so a zero byte inside the string would show as \000
                // and not cut it short. The quotes keep an empty string visible and a string
                // distinct from a name.
                run->tokens.push_back("\"" + showBytes(getstr(info.ts), info.ts->tsv.len) + "\"");
                break;
            case TK_WSTRING:
                EXPECT_EQ(info.ts->tsv.tt, LUA_TWSTRING);
                run->tokens.push_back("L\"" + showUnits(getwstr(info.ts), info.ts->tsv.len) + "\"");
                break;
            default:
                run->tokens.push_back(luaX_token2str(&ls, token));
                break;
        }
    }
}

class LexerTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = lua_open();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override { lua_close(L); }

    // The tokens of `text', separated by blanks, or the error message.
    std::string lex(const std::string& text, bool wide = false) {
        LexRun run{text, wide, {}};
        const int status = luaD_rawrunprotected(L, lexAll, &run);
        if (status != 0) {
            // The copy has to be made before lua_settop drops the message from the stack. "?"
            // stands in when no string is there, as a std::string can't be built from null.
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_settop(L, 0);
            // Another kind of failure, such as running out of memory, fails the test here even if
            // its message is compared afterwards.
            EXPECT_EQ(status, LUA_ERRSYNTAX) << message;
            return "error: " + message;
        }
        std::string joined;
        for (const std::string& t : run.tokens) joined += (joined.empty() ? "" : " ") + t;
        lua_settop(L, 0);
        return joined;
    }

    ::lua_State* L = nullptr;
};

// UTF-16LE bytes of a 16-bit text.
std::string utf16le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first: 0x20AC becomes the bytes AC 20.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The second text is a blank-separated token list, or in LexicalErrors the message without its
// "error: " prefix.
struct LexCase {
    const char* text;
    const char* tokens;
};

TEST_F(LexerTest, TokensOfByteText) {
    // Several cases pin where a token or escape ends. A hexadecimal numeral takes at most eight
    // digits, so 0x123456789 gives 305419896 and 9; \x takes two digits in a byte string and four
    // in a wide one; a decimal escape takes three, so \0067 is byte 6 and then the character 7.
    const LexCase cases[] = {
        {"0x10 0xffffffff 0x123456789 0x0", "16 4294967295 305419896 9 0"},
        {"0X1F 0x1Fg", "0 X1F 31 g"},
        {".5 3. 1e2 1.5E-1 0.25 007", "0.5 3 100 0.15 0.25 7"},
        {"a<<2 a>>2 a<=b a< <b c>=d e> >f", "a << 2 a >> 2 a <= b a < < b c >= d e > > f"},
        {"x&y|z^w ~= == = ~ .. ... .", "x & y | z ^ w ~= == = ~ .. ... ."},
        {R"("\x41\x4" '\xg' "\65\066\0067" "\a\b\f\n\r\t\v\\\"\'\q")",
         R"("A\004" "xg" "AB\0067" "\007\008\012\010\013\009\011\092"'q")"},
        {"\"a\\\nb\"", R"("a\010b")"},
        {"[[\nfirst\nsecond]] [[a[[b]]c]] [[]]", R"("first\010second" "a[[b]]c" "")"},
        {R"(L"\x263A" L"\x41BC5" L"a\65\x" L"")", R"(L"\u263A" L"\u41BC5" L"aAx" L"")"},
        {"L Lx Level L'a' L\"a\" f(L) xL\"b\"", R"(L Lx Level L "a" L"a" f ( L ) xL "b")"},
        {"continue break while_ _continue", "continue break while_ _continue"},
        {"#!/usr/bin/lua\nreturn 1", "return 1"},
        {"--[[ long\ncomment ]] x --[ short\ny -- z\n--", "x y"},
        {"a\r\nb\tc\fd\ve", "a b c d e"},
        {"x = \xC8", "x = \xC8"},
    };
    for (const LexCase& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

TEST_F(LexerTest, TokensOfUtf16Text) {
    struct WideCase {
        std::u16string text;
        const char* tokens;
    };
    // In wide text a plain string keeps the low byte of each unit, so U+20AC turns into 0xAC,
    // shown as \172, while an L string keeps the whole unit.
    const WideCase cases[] = {
        {u"s = \"\u00E9\u20AC\" w = L\"\u20AC\\x41\"", R"(s = "\233\172" w = L"\u20ACA")"},
        {u"--\u20AC comment\nx --[[\u4E2D\n]] y", "x y"},
        {u"#\u20AC\nreturn", "return"},
        {u"[[\u20AC]] 0x1f a<<b", R"("\172" 31 a << b)"},
    };
    for (const WideCase& c : cases) EXPECT_EQ(lex(utf16le(c.text), true), c.tokens);
    // A character whose second byte is missing ends the text.
    EXPECT_EQ(lex(utf16le(u"ab") + "c", true), "ab");
}

TEST_F(LexerTest, LexicalErrors) {
    // The number after "lex:" is the line where lexing stopped, and the text after "near" is what
    // the token had gathered by then. Hence \300 in a byte string reports only the opening quote,
    // and 'ab\256' reports 'ab.
    const LexCase cases[] = {
        {"x = \xFF", "lex:1: invalid wide char near `char(255)'"},
        {"x\x01", "lex:1: invalid control char near `char(1)'"},
        {"\n\x7F", "lex:2: invalid control char near `char(127)'"},
        {"3e", "lex:1: malformed number near `3e'"},
        {"x = .5e+", "lex:1: malformed number near `.5e+'"},
        {"0xg", "lex:1: malformed integer near `0x'"},
        {"1..2", "lex:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
        {"\"abc", "lex:1: unfinished string near `<eof>'"},
        {"x\n\n'abc\\", "lex:3: unfinished string near `<eof>'"},
        {"\"abc\nd\"", "lex:1: unfinished string near `\"abc'"},
        {"\"\\300\"", "lex:1: escape sequence too large near `\"'"},
        {"'ab\\256'", "lex:1: escape sequence too large near `'ab'"},
        {"L\"ab\ncd\"", "lex:1: unfinished string near `\"'"},
        {"L\"\\999\"", "lex:1: escape sequence too large near `\"'"},
        {"[[abc\n", "lex:2: unfinished long string near `<eof>'"},
        {"--[[abc [[ ]]", "lex:1: unfinished long comment near `<eof>'"},
    };
    for (const LexCase& c : cases) EXPECT_EQ(lex(c.text), std::string("error: ") + c.tokens) << c.text;
    // The message gives the whole 16-bit unit, 0x20AC being 8364, not one of its bytes.
    EXPECT_EQ(lex(utf16le(u"x = \u20AC"), true), "error: lex:1: invalid wide char near `char(8364)'");
    EXPECT_EQ(lex(utf16le(u"x = \u00FF"), true), "error: lex:1: invalid wide char near `char(255)'");
}

}  // namespace
}  // namespace lua
