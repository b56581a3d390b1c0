-- Syntax errors: "chunk:line: message near `token'", and how chunk names are shown.
local function compile(src, name)
  local f, msg = loadstring(src, name)
  print(msg)
end

local sources = {
  "x = = 1",
  "x = 1 +",
  "function f() return 1",
  "function f()\nreturn 1",
  "if x then",
  "local 1 = 2",
  "x = \"abc",
  "x = \"abc\ny\"",
  "x = [[abc",
  "--[[ abc",
  "x = 1e",
  "x = 3..4",
  "return return",
  "for i = 1 do end",
  "for a b c",
  "x = }",
  "f(",
  "local t = {1, 2",
  "a.b:c = 1",
  "x",
  "(x) = 1",
  "local f = print\n(f)('x')",
  "x = 1\n\n\ny = = 2",
  "while true do end end",
}
for _, src in ipairs(sources) do compile(src) end

local f, msg = loadstring("x = \"\\300\"")
print(f, string.find(msg, "escape sequence too large", 1, true) ~= nil)

-- chunk names: "=name" as is, "@file" as a file name, anything else as its text
compile("x = = 1", "=custom")
compile("x = = 1", "@some/file.lua")
local function run_error(src, name)
  local ok, msg = pcall(loadstring(src, name))
  print(msg)
end
run_error("error('e')")
run_error("error('e')", "=custom")
run_error("error('e')", "@file.lua")
run_error("error('e') --" .. string.rep("y", 60))
compile("x = = 1 --" .. string.rep("z", 80))
run_error("error('e')", "@" .. string.rep("abcdefghij", 7) .. ".lua")
run_error("error('e')", "=" .. string.rep("0123456789", 7))
run_error("\nerror('e')")
