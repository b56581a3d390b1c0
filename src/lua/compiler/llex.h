// Lexical analyser of the script language: turns the text of a chunk into tokens.
//
// Text is read byte by byte, or as UTF-16LE (two bytes per character) when the
// input stream says so. Names, numerals and ordinary strings keep the low 8 bits
// of each character; only wide-string literals keep full 16-bit characters.
#ifndef LUA_COMPILER_LLEX_H
#define LUA_COMPILER_LLEX_H

#include "lua/core/lobject.h"
#include "lua/core/lzio.h"

namespace lua {

#define FIRST_RESERVED 257

// Token numbers. A single-character token is the character's own code (below
// FIRST_RESERVED); every other token is numbered from FIRST_RESERVED on.
// WARNING: the texts in llex.cpp follow this order.
enum RESERVED {
    // reserved words
    TK_AND = FIRST_RESERVED,
    TK_BREAK,
    TK_CONTINUE,
    TK_DO,
    TK_ELSE,
    TK_ELSEIF,
    TK_END,
    TK_FALSE,
    TK_FOR,
    TK_FUNCTION,
    TK_IF,
    TK_IN,
    TK_LOCAL,
    TK_NIL,
    TK_NOT,
    TK_OR,
    TK_REPEAT,
    TK_RETURN,
    TK_THEN,
    TK_TRUE,
    TK_UNTIL,
    TK_WHILE,
    // other terminal symbols
    TK_NAME,
    TK_CONCAT,
    TK_DOTS,
    TK_EQ,
    TK_GE,
    TK_LE,
    TK_NE,
    TK_NUMBER,
    TK_STRING,
    TK_WSTRING,
    TK_SHL,
    TK_SHR,
    TK_EOS
};

// Number of reserved words.
#define NUM_RESERVED (cast(int, lua::TK_WHILE - FIRST_RESERVED + 1))

// Semantic value of a token: the number of TK_NUMBER, the interned string of
// TK_NAME and TK_STRING, the interned wide string of TK_WSTRING.
union SemInfo {
    lua_Number r;
    TString* ts;
};

struct Token {
    int token;
    SemInfo seminfo;
};

struct FuncState;

struct LexState {
    int current;  // current character (a byte, a 16-bit character, or EOZ)
    int linenumber;  // input line counter
    int lastline;  // line of the last token `consumed'
    Token t;  // current token
    Token lookahead;  // look-ahead token
    FuncState* fs;  // the function being compiled (parser's private state)
    ::lua_State* L;
    ZIO* z;  // input stream
    Mbuffer* buff;  // buffer for tokens
    TString* source;  // current source name
    int nestlevel;  // level of nested non-terminals
};

// Interns the reserved words and marks them as such (called when a state opens).
void luaX_init(::lua_State* L);
void luaX_setinput(::lua_State* L, LexState* LS, ZIO* z, TString* source);
int luaX_lex(LexState* LS, SemInfo* seminfo);
void luaX_readchar(LexState* LS);
void luaX_checklimit(LexState* ls, int val, int limit, const char* msg);
[[noreturn]] void luaX_syntaxerror(LexState* ls, const char* s);
[[noreturn]] void luaX_errorline(LexState* ls, const char* s, const char* token, int line);
[[noreturn]] void luaX_error(LexState* ls, const char* s, const char* token);
[[noreturn]] void luaX_lexerror(LexState* ls, const char* s, int token);
const char* luaX_token2str(LexState* ls, int token);

}  // namespace lua

#endif
