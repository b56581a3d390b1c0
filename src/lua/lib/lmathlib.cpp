// The math library: the C library's functions on numbers, degrees and
// radians, min/max and the runtime's pseudo-random generator. Also installs
// the global `__pow', which the `^' operator calls for non-number operands.
#include <cmath>

#include "lua/lauxlib.h"
#include "lua/lib/lcrtrand.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::CheckInt;

// The constant math.pi is set from; luaopen_math stores it in the library table as a plain number.
constexpr lua_Number kPi = 3.141592653589793;
// Pi divided by 180. Rad multiplies by it and Deg divides by it, so both directions rest on the
// same figure: 180 degrees times this gives pi.
constexpr lua_Number kRadiansPerDegree = 0.017453292519943295;

template <double (*F)(double)>
int Unary(lua_State* L) {
    // F is a template argument, so each instance is a separate function of the signature that the
    // registration table needs. An argument that is no number raises a Lua error before F runs.
    lua_pushnumber(L, F(luaL_checknumber(L, 1)));
    return 1;
}

double Abs(double x) { return std::fabs(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Exp(double x) { return std::exp(x); }
double Deg(double x) { return x / kRadiansPerDegree; }
double Rad(double x) { return x * kRadiansPerDegree; }

int math_atan2(lua_State* L) {
    lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int math_mod(lua_State* L) {
    // The result takes the sign of the first argument: -5 and 3 give -2, not 1.
    lua_pushnumber(L, std::fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int math_pow(lua_State* L) {
    lua_pushnumber(L, std::pow(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int math_frexp(lua_State* L) {
    int e;
    // Splits x into a fraction and a power of two, returned in that order: 8 gives 0.5 and 4,
    // since 0.5 * 2^4 is 8.
    lua_pushnumber(L, std::frexp(luaL_checknumber(L, 1), &e));
    lua_pushnumber(L, e);
    return 2;
}

int math_ldexp(lua_State* L) {
    // The exponent is truncated and clamped to int, so 4.9 counts as 4 and 0.5 with it gives 8.
    lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), CheckInt(L, 2)));
    return 1;
}

// Keeps the first extreme value: a later equal one does not replace it.
template <bool kMax>
int Extreme(lua_State* L) {
    int n = lua_gettop(L);
    // The first argument is required, so a call with none raises an error. A not-a-number here
    // stays to the end, as every comparison with it is false; a later one is ignored for the same
    // reason.
    lua_Number best = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        if (kMax ? d > best : d < best) best = d;
    }
    lua_pushnumber(L, best);
    return 1;
}

int math_random(lua_State* L) {
    // the modulo maps the rare top draw to 0, so r stays below 1
    lua_Number r = static_cast<lua_Number>(lua::lib::CrtRand() % lua::lib::kCrtRandMax) /
                   static_cast<lua_Number>(lua::lib::kCrtRandMax);
    switch (lua_gettop(L)) {
        case 0:
            lua_pushnumber(L, r);
            break;
        case 1: {
            int u = CheckInt(L, 1);
            luaL_argcheck(L, 1 <= u, 1, "interval is empty");
            // With r in [0, 1) this gives 1 to u inclusive: r = 0.5 and u = 6 give floor(3) + 1 =
            // 4.
            lua_pushnumber(L, std::floor(r * u) + 1);
            break;
        }
        case 2: {
            int l = CheckInt(L, 1);
            int u = CheckInt(L, 2);
            luaL_argcheck(L, l <= u, 2, "interval is empty");
            // The width is computed in floating point because u - l can overflow int. For -2 and 2
            // there are five values, and r = 0.5 gives floor(2.5) - 2 = 0.
            lua_pushnumber(L, std::floor(r * (static_cast<lua_Number>(u) - l + 1)) + l);
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int math_randomseed(lua_State* L) {
    // Reduces the seed to its low 32 bits: 4294967301 seeds like 5, and not-a-number like 0.
    lua::lib::CrtSeed(lua::lib::NumberToBits32(luaL_checknumber(L, 1)));
    return 0;
}

const luaL_reg kMathLib[] = {
    {"abs", Unary<Abs>},
    {"sin", Unary<Sin>},
    {"cos", Unary<Cos>},
    {"tan", Unary<Tan>},
    {"asin", Unary<Asin>},
    {"acos", Unary<Acos>},
    {"atan", Unary<Atan>},
    {"atan2", math_atan2},
    {"ceil", Unary<Ceil>},
    {"floor", Unary<Floor>},
    {"mod", math_mod},
    {"frexp", math_frexp},
    {"ldexp", math_ldexp},
    {"sqrt", Unary<Sqrt>},
    {"min", Extreme<false>},
    {"max", Extreme<true>},
    {"log", Unary<Log>},
    {"log10", Unary<Log10>},
    {"exp", Unary<Exp>},
    {"deg", Unary<Deg>},
    {"pow", math_pow},
    {"rad", Unary<Rad>},
    {"random", math_random},
    {"randomseed", math_randomseed},
    {nullptr, nullptr},
};

}  // namespace

LUALIB_API int luaopen_math(lua_State* L) {
    luaL_openlib(L, LUA_MATHLIBNAME, kMathLib, 0);
    // luaL_openlib leaves the library table on top, so after a key and a value are pushed the
    // table is at -3.
    lua_pushliteral(L, "pi");
    lua_pushnumber(L, kPi);
    lua_settable(L, -3);
    // `__pow' is the very function value of math.pow
    lua_pushliteral(L, "__pow");
    // The key "__pow" stays below while "pow" is replaced by its function from the library table;
    // the settable then pops both, leaving the table as the result.
    lua_pushliteral(L, "pow");
    lua_rawget(L, -3);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 1;
}
