-- The asset package's convenience globals: each returns a function that makes
-- the call later, so scripts can put loading steps into a command list.
function BeginAssetLoad(group, clear)
  return function()
    if (not clear) then clear = false; end
    asset.BeginLoad(group, clear);
  end;
end

function EndAssetLoad()
  return function() asset.EndLoad(); end;
end

function LoadAssetFile(file)
  return function() asset.LoadFile(file); end;
end
