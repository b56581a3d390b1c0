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

// Tokens, declared once with their texts. A single-character token is the
// character's own code (below FIRST_RESERVED); every other token is numbered
// from FIRST_RESERVED on: first the reserved words, then the other terminal
// symbols. The enum and the text table are generated from these lists.
#define LUA_RESERVED_WORD_LIST(X) \
    X(AND, "and") \
    X(BREAK, "break") \
    X(CONTINUE, "continue") \
    X(DO, "do") \
    X(ELSE, "else") \
    X(ELSEIF, "elseif") \
    X(END, "end") \
    X(FALSE, "false") \
    X(FOR, "for") \
    X(FUNCTION, "function") \
    X(IF, "if") \
    X(IN, "in") \
    X(LOCAL, "local") \
    X(NIL, "nil") \
    X(NOT, "not") \
    X(OR, "or") \
    X(REPEAT, "repeat") \
    X(RETURN, "return") \
    X(THEN, "then") \
    X(TRUE, "true") \
    X(UNTIL, "until") \
    X(WHILE, "while")

#define LUA_TERMINAL_SYMBOL_LIST(X) \
    X(NAME, "*name") \
    X(CONCAT, "..") \
    X(DOTS, "...") \
    X(EQ, "==") \
    X(GE, ">=") \
    X(LE, "<=") \
    X(NE, "~=") \
    X(NUMBER, "*number") \
    X(STRING, "*string") \
    X(WSTRING, "*wstring") \
    X(SHL, "<<") \
    X(SHR, ">>") \
    X(EOS, "<eof>")

enum RESERVED {
#define LUA_TOKEN_ENUM(token, text) TK_##token,
    TK_BEFORE_FIRST = FIRST_RESERVED - 1,  // so that the first token is FIRST_RESERVED
    LUA_RESERVED_WORD_LIST(LUA_TOKEN_ENUM)
    LUA_TERMINAL_SYMBOL_LIST(LUA_TOKEN_ENUM)
#undef LUA_TOKEN_ENUM
};

// Number of reserved words.
#define LUA_TOKEN_COUNT(token, text) +1
#define NUM_RESERVED (0 LUA_RESERVED_WORD_LIST(LUA_TOKEN_COUNT))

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
