-- The frame globals of an animated sprite's script: setframe shows a frame
-- counted from 1; frames shows the frames of a list one update after another.
function frames(t)
  local i = 1;
  while (t[i] ~= nil) do
    setframe(t[i]);
    Yield();
    i = i + 1;
  end
end

function setframe(frame)
  __vsprite_setframe(frame - 1);
end
