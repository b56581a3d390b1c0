-- The look of the sample's menus, shared by the title menu and the options
-- panel: one table per widget kind, used as a style (SetStyle) by the
-- scene files. Buttons are nine-sliced images with a state for each look,
-- sounds for the pointer, and a white label.
menu_style = {}

menu_style.button = {
  w = 300, h = 46,
  dosplit9 = true, split9 = { 12, 12, 12, 12 },
  -- Picked by their rectangle, not by the pixels of their image.
  opacity = 0,
  font = { "", 22, { 1, 1, 1, 1 } },
  shadow = { { 0, 0, 0, 0.6 }, 1, 1 },
  flags = 5,
  sounds = { over = "sounds/ui_over.ogg", down = "sounds/ui_click.ogg" },
  StateBlock{
    { state = "default", image = "images/ui_button.png" },
    { state = "over", image = "images/ui_button_over.png" },
    { state = "down", image = "images/ui_button_down.png", texty = 1 },
    { state = "disabled", image = "images/ui_button_disabled.png", font = { "", 22, { 0.75, 0.75, 0.78, 1 } } },
    { state = "on", image = "images/ui_button_on.png" },
    { state = "on_over", image = "images/ui_button_on.png" },
  },
}

menu_style.panel = {
  image = "images/ui_panel.png",
  dosplit9 = true, split9 = { 16, 16, 16, 16 },
}

-- Whether the game holds a scene file: buttons that open a missing scene
-- are shown disabled.
function menu_style.HasScene(path)
  if package and package.load then package.load("file") end
  return file ~= nil and file.Exists ~= nil and file.Exists(path)
end

-- Opens a scene over the menu when the game holds it; one that cannot
-- open is said on screen (sample.OpenScreen).
function menu_style.OpenScene(path, what)
  if menu_style.HasScene(path) then
    if sample then sample.note("menu opens " .. path) end
    sample.OpenScreen(path, what)
  end
end
