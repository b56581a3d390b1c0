// The escape sequences of string literals, shared by the lexer and by
// string.lualex, which decodes escapes at run time the same way.
#ifndef LUA_CORE_LESCAPE_H
#define LUA_CORE_LESCAPE_H

namespace lua {

// Every one-letter escape, declared once: the letter after the backslash and
// the character it stands for.
#define LUA_SIMPLE_ESCAPE_LIST(X) \
    X('a', '\a')                  \
    X('b', '\b')                  \
    X('f', '\f')                  \
    X('n', '\n')                  \
    X('r', '\r')                  \
    X('t', '\t')                  \
    X('v', '\v')

// The character that the one-letter escape `\c' stands for, or -1 when c is
// not one of those letters.
constexpr int simpleEscapeCharacter(int c) {
    switch (c) {
#define LUA_SIMPLE_ESCAPE_CASE(letter, character) \
    case letter: return character;
        LUA_SIMPLE_ESCAPE_LIST(LUA_SIMPLE_ESCAPE_CASE)
#undef LUA_SIMPLE_ESCAPE_CASE
        default: return -1;
    }
}

// The value of a hexadecimal digit of either case (of a `\x' escape), or -1.
constexpr int hexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace lua

#endif
