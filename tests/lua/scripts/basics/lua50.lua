-- The language is Lua 5.0: the later additions are absent.
print(_VERSION)
print(type(load), type(select), type(coroutine.running), type(string.gmatch), type(string.match),
      type(math.fmod), type(table.maxn), type(package))
print(type(loadstring), type(gcinfo), type(newproxy), type(unpack), type(string.gfind),
      type(table.getn), type(math.mod), type(_LOADED))

-- no length operator, no modulo operator, no `...' in expressions, no empty statements
local rejected = {"return #t", "return 5 % 2", "function f(...) return ... end", "x = 1;;"}
for _, src in ipairs(rejected) do
  local f, msg = loadstring(src)
  print(f, msg)
end

-- assert answers its first argument only
print(assert(1, 2, 3))

-- the command line reaches the script in the global arg
print(type(arg), arg[0], arg[1])
