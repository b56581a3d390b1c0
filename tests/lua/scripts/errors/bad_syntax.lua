-- A chunk that does not compile: luarun reports the syntax error and fails.
local x = = 1
