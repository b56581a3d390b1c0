-- Self(): the object the script belongs to, asked for once and kept.
function Self()
  if (not _self) then
    _self = GetSelf();
  end
  return _self;
end
