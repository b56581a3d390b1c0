-- string.format: the classic conversions with their limits, %q, and the
-- quoting (%Q), boolean (%B) and raw-byte (%b) options.

local runner = dofile("case_runner.lua")
local check = runner.check

local cases = {
  {"ints", function() return ("%d %5d %-5d| %05d %+d %i"):format(42, 42, 42, 42, 42, 7) end},
  {"truncate", function() return ("%d %d %d"):format(3.9, -3.9, 4294967297) end},
  {"unsigned", function() return ("%x %X %o %u %x %#x"):format(255, 255, 8, 3, -1, 255) end},
  {"floats", function() return ("%5.2f|%e|%g|%G|%.3f|%.14g"):format(3.14159, 12345.678, 0.0001, 1e20, 2 / 3, 0.1) end},
  {"chars", function() return ("%c%c%c"):format(76, 117, 97) end},
  {"char zero", function() return ("%c|"):format(0) end},
  {"strings", function() return ("%s|%10s|%-10s|%.2s|%5.1s|"):format("abc", "abc", "abc", "abc", "abc") end},
  {"long string", function()
    local x = string.rep("x", 150)
    return ("%s"):format(x):len(), ("%.3s"):format(x), ("%5s"):format(string.rep("y", 120)):len()
  end},
  {"string zero", function() return ("[%s]"):format("a\0b"), ("%s"):format(string.rep("a\0", 60)):len() end},
  {"numbers as strings", function() return ("%s %d"):format(12, "10") end},
  {"percent", function() return ("100%%"):format() end},
  {"q", function() return ("%q"):format('a"b\\c\nd\0e') end},
  {"Q bytes", function() return ("%Q"):format('A"\n' .. string.char(200)) end},
  {"Q controls", function() return ("%Q"):format("\7\8\9\10\11\12\13\\\0\127") end},
  {"Q wide", function() return ("%Q"):format(L"\x263A"), ("%Q"):format(L"a\t\"\xE9"), ("%Q"):format(12) end},
  {"Q flags", function() return ("%-10Q|"):format("x") end},
  {"B", function() return ("%B %B %B %5B"):format(true, false, nil, 1 == 1) end},
  {"B number", function() return ("%B"):format(0) end},
  {"B missing", function() return ("%B"):format() end},
  {"b", function()
    return ("%bd"):format(258), ("%bb"):format(513), ("%bw"):format(-2), ("%bf"):format(1), ("%bF"):format(1)
  end},
  {"b other kinds", function() return ("a%bzb"):format(1), ("%b"):format(1), ("%5bb"):format(65) end},
  {"b not a number", function() return ("%bd"):format("x") end},
  {"big", function() return ("%99.99f"):format(1e308):len(), ("%99.2f"):format(-1):len() end},
  {"ends with %", function() return ("%"):format() end},
  {"unknown option", function() return ("%y"):format(1) end},
  {"length modifier", function() return ("%ld"):format(1) end},
  {"hex float", function() return ("%a"):format(1) end},
  {"width too long", function() return ("%123d"):format(1) end},
  {"precision too long", function() return ("%1.123f"):format(1) end},
  {"positional", function() return ("%1$d"):format(1) end},
  {"item too long", function() return ("%" .. string.rep("-", 19) .. "d"):format(1) end},
  {"item longest", function() return ("%" .. string.rep("-", 17) .. "5d|"):format(1) end},
  {"not a number", function() return ("%d"):format("x") end},
  {"no value", function() return ("%d"):format() end},
  {"wide for %s", function() return ("%s"):format(L"x") end},
  {"missing after long text", function() return string.format("%s%d", string.rep("1", 600)) end},
  {"missing quoted after long text", function() return string.format("%s%Q", string.rep("1", 600)) end},
}

-- Flags, widths and precisions over a spread of values: every line is what the
-- C library's printf writes for the same items.
local negzero = 0 * -1
local inf = 1e308 * 10
local nan = math.abs(inf - inf)
local printf_cases = {
  {"round ties", function() return ("%.2f %.2f %.2f %.0f %.0f %.0f %.1f %.3f %.1f"):format(0.125, 0.375, -0.125, 0.5, 1.5, 2.5, 0.25, 1.0005, 0.05) end},
  {"round carry", function() return ("%.3f %.0e %.2e %g %g %.3g %g"):format(9.9996, 9.5, 9.995, 999999.5, 9999995, 0.00099995, 0.000099999995) end},
  {"negative zero", function() return ("%f %e %g %+.0f %5.1f %G"):format(negzero, negzero, negzero, negzero, negzero, negzero) end},
  {"zero", function() return ("%f %e %g %.0e %#g %.3g"):format(0, 0, 0, 0, 0, 0) end},
  {"huge", function() return ("%e %g %.3E %G %.0f"):format(1e308, 1e308, -1.7976931348623157e308, 1e100, 1e22) end},
  {"huge fixed", function() return ("%f"):format(1.7976931348623157e308) end},
  {"small", function() return ("%e %g %.3e %G %f %.20f"):format(1e-308, 4.9406564584124654e-324, 2.2250738585072014e-308, 1e-10, 1e-7, 1e-7) end},
  {"g switch", function() return ("%g %g %g %g %g %g %g"):format(0.0001, 0.00001, 123456, 1234567, 1e15, 100000, 1e6) end},
  {"g precision", function() return ("%.0g %.1g %.2g %.10g %.17g %.20g %.14g"):format(123.456, 0.25, 0.125, 1/3, 0.1, 0.1, 2/3) end},
  {"e precision", function() return ("%.0e %.1e %.10e %.17e %.25e"):format(12345.678, 0.05, 1/3, 0.1, 1/3) end},
  {"f precision", function() return ("%.0f %.10f %.17f %.19f %.20f %.30f"):format(2/3, 2/3, 0.1, 0.1, 0.1, 1/3) end},
  {"big integers", function() return ("%.0f %.3f %e %g %.16g"):format(9007199254740993, 1e17, 123456789012345678, 9223372036854775808, 9007199254740992) end},
  {"float flags", function() return ("%+f|% f|%+ f|%-12.3e|%012.3f|%+012.3f|%-+8.1f|% 09.2e|%08g"):format(1.5, 1.5, 1.5, -2.5, -3.25, 3.25, 0.5, 12.5, -0.001) end},
  {"float width", function() return ("%5.2f|%1f|%20e|%-20G|%99.1f"):format(3.14159, -1, 1/3, 1e-20, 2) end},
  {"alternative forms", function() return ("%#.0f %#.0e %#g %#.3g %#G %#.0g"):format(3, 3, 1, 2, 1e-10, 7) end},
  {"inf and nan", function() return ("%f %e %g %E %G %5.1f|%-6f|%+f|%06f|% e"):format(inf, -inf, inf, -inf, inf, inf, -inf, inf, -inf, inf) end},
  {"nan", function() return ("%f %E %+g %6G|%-6g|%f"):format(nan, nan, nan, nan, nan, -nan) end},
  {"integer flags", function() return ("%+.3d|%-+5d|%.0d|%05.2d|% d|% 5d|%+05d|%-05d|%.5i"):format(7, 7, 0, -3, 5, -5, 5, 5, -42) end},
  {"integer limits", function() return ("%d %i %d %u %x %X %o"):format(2147483647, -2147483648, 2147483648, -2147483648, 4294967295, -2, -1) end},
  {"unsigned flags", function() return ("%#o %#o %#.0o %#x %#X %#x %#08x %08.3x %-#6x| %+u % u %.0x|"):format(8, 0, 0, 0, 255, 1, 255, 255, 10, 5, 5, 0) end},
  {"char width", function() return ("%3c|%-3c|%03c|%c"):format(65, 66, 67, 256 + 68) end},
  {"string flags", function() return ("%5.1s|%-5.3s|%05s|%.0s|%.2s|%3s|"):format('abc', 'abc', 'ab', 'abc', 'a\0b', 'a\0b') end},
  {"text between items", function() return ("<%d>%%<%s>%5.1f%%"):format(1, 'two', 3) end},
}

for _, c in ipairs(cases) do check(c[1], c[2]) end
for _, c in ipairs(printf_cases) do check(c[1], c[2]) end
