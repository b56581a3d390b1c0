-- DumpTable (t): writes a table through DebugOut, nested tables indented, ten levels deep at most.
function DumpTable( t )
  local text = _Internal_DumpTable( t, 2 )
  DebugOut( "Dump Table: \n" .. text )
  _accumulated_table_data = ""
end

function _Internal_DumpTable( t, indent )
  if indent > 10 then
    return string.rep( " ", indent ) .. "...\n"
  end
  local text = ""
  table.foreach( t, function( k, v ) text = text .. _Internal_DumpEntry( k, v, indent ) end )
  return text
end

function _Internal_DumpEntry( key, value, indent )
  local pad = string.rep( " ", indent )
  local text = pad .. tostring( key ) .. " -> "
  if type( value ) == "table" then
    return text .. "{\n" .. _Internal_DumpTable( value, indent + 2 ) .. pad .. "}\n"
  end
  return text .. tostring( value ) .. "\n\n"
end
