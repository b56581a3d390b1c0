steps = ""
function Step( what )
  steps = steps .. tostring( what ) .. ";"
end
