-- An error that no protected call catches ends luarun with its message.
local function explode() error("unhandled failure") end
explode()
print("not reached")
