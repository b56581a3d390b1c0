-- The declaration helpers of scene scripts: the style and group helpers
-- return a function to run among a node's declarations; the window helpers
-- declare a scene window of one mode. The chunk answers the function that
-- defines them, called with the window modes of 2-D and 3-D windows.
return function(mode2d, mode3d)
  function SetDefaultStyle(t) scene.SetDefaultStyle(t); end
  function SetStyle(t) return function() scene.SetStyle(t); end end
  function ClearStyle() return function() scene.ClearStyle(); end end
  function BeginRadioGroup() return function() scene.BeginRadioGroup(); end end
  function EndRadioGroup() return function() scene.EndRadioGroup(); end end
  function Group(t) return function() scene.Group(t); end end
  function Window2D(t) t.mode = mode2d; return SceneWindow(t); end
  function Window3D(t) t.mode = mode3d; return SceneWindow(t); end
  function SpriteWindow(t) return Window2D(t); end
end
