-- Colour tables for scripts: FColor takes channels from 0 to 1, Color from
-- 0 to 255; both answer { r, g, b, a } from 0 to 1, opaque when a is left out.
function FColor(r, g, b, a)
  if (not a) then a = 1; end
  return { r, g, b, a };
end

function Color(r, g, b, a)
  if (not a) then a = 255; end
  return { r / 255, g / 255, b / 255, a / 255 };
end
