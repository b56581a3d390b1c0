-- Messages of texts that do not compile, as loadstring reports them.
local cases = {
  "x = = 1",
  "x y",
  "f(",
  "x = 1 +",
  "x = }",
  "x = 1 1",
  "x = 3 4",
  "x = 'a' 'b'",
  'x = L"a" L"b"',
  "x = 1 ~ 2",
  "x = 1 & & 2",
  "x = <<1",
  "if x then",
  "function f()\n\nreturn 1",
  "x = {\n1,\n2",
  "x = {1, 2",
  "x = (1",
  "local 1",
  "local function 1",
  "local continue = 1",
  "function f(a, 1) end",
  "function f(..., a) end",
  "for i do end",
  "for i = 1 do end",
  "for a, b = 1, 2 do end",
  "if x then else elseif y then end",
  "return return",
  "return 1 x = 2",
  "f\n(g)",
  "x.y:z = 1",
  "(x) = 1",
  "x, y() = 1",
  "a.b.c",
  "f L'a'",
  "break",
  "continue",
  "do break end",
  "while 1 do break 2 end",
  "while 1 do break 0 end",
  "while 1 do continue 101 end",
  "while 1 do break 1.5 end",
  "while 1 do continue 1e300 end",
  "while 1 do break x end",
  "while 1 do continue; x = 1 end",
  "repeat continue; x = 1 until 1",
  "t = {&}",
  "t = {&x}",
  "t = {\n&1 &\n}",
  "t = {&1, 2}",
}
for _, text in ipairs(cases) do
  local f, message = loadstring(text, "=src")
  print(message)
end

-- The chunk name of a text loaded without one.
local _, message = loadstring("x = = 1")
print(message)
_, message = loadstring("x = 1\ny = = 2")
print(message)
