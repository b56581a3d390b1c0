-- Programs at and just beyond the compiler's limits.
local function names(prefix, n, sep)
  local t = {}
  for i = 1, n do t[i] = prefix .. i end
  return table.concat(t, sep or ",")
end

local function try(text)
  local f, message = loadstring(text, "=src")
  if f then return "ok" end
  return message
end

-- local variables of one function
print(try("local " .. names("a", 200)))
print(try("local " .. names("a", 201)))
print(try("local a " .. string.rep("do local b, c end ", 300)))

-- upvalues of one function
local sum32 = "local " .. names("a", 32) .. " = " .. names("", 32) ..
  " return function() return " .. names("a", 32, " + ") .. " end"
print(loadstring(sum32)()())
print(try("local " .. names("a", 33) .. " return function() return " .. names("a", 33) .. " end"))

-- named parameters
print(try("function f(" .. names("p", 100) .. ", ...) end"))
print(try("function f(" .. names("p", 101) .. ") end"))

-- registers: a call with 248 arguments fits, one with 249 does not
print(try("f(" .. names("", 248) .. ")"))
print(try("f(" .. names("", 249) .. ")"))
print(try(names("x", 249) .. " = 1"))
print(try(names("x", 100000) .. " = 1"))

-- nesting
print(try("x = " .. string.rep("(", 198) .. "1" .. string.rep(")", 198)))
print(try("x = " .. string.rep("(", 199) .. "1" .. string.rep(")", 199)))
print(try("x = " .. string.rep("(", 100000)))
print(try("x = " .. string.rep("- ", 100000) .. "1"))
print(try("x = " .. string.rep("{", 100000)))
print(try("x = " .. string.rep("f(", 100000)))
print(try(string.rep("do ", 100000)))
print(try(string.rep("function f() ", 100000)))
print(try(string.rep("while 1 do ", 100000)))
print(try("x = 1" .. string.rep(" .. 1", 100000)))

-- the condition of a while loop is copied behind the body
print(try("while " .. names("a", 33, " and ") .. " do end"))
print(try("while " .. names("a", 34, " and ") .. " do end"))

-- jumps reach at most 131071 instructions
print(try("local a while a do " .. string.rep("a = -a ", 131000) .. "end"))
print(try("local a while a do " .. string.rep("a = -a ", 131100) .. "end"))

-- constants: 262143 distinct ones fit
local items = {}
for i = 1, 262143 do items[i] = i end
local big = loadstring("return {" .. table.concat(items, ",") .. "}")()
print(big[1], big[262143], table.getn(big))
items[262144] = 262144
print(try("return {" .. table.concat(items, ",") .. "}"))
items = nil

-- list items of one constructor
print(try("return {" .. string.rep("1,", 262145) .. "}"))
