-- Declares a group of values among the value declarations of a script: the
-- declaration runs when the enclosing declarations do.
function ValueGroup(t)
  return function()
    if (value) then value.Lua_MakeValueGroup(t); end
  end
end
