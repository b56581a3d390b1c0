-- The options panel, opened over the title menu: a slider for the sound
-- level (the saved value "options.soundlevel", 0 to 100, and the sound
-- package's effects level, "app_soundlevel", when the game has one), a
-- label that follows that value, a radio group choosing how often hints
-- show, and "Back".
dofile("scripts/menu/menu_style.lua")

sample = sample or {}
sample.hints = sample.hints or "often"
if value and value.LoadValueFile and not sample.menuValuesLoaded then
  value.LoadValueFile("scripts/menu/menu_values.lua")
  sample.menuValuesLoaded = true
end

local function SoundLevel()
  if value and value.GetInt then return value.GetInt("options.soundlevel", 80) end
  return 80
end

local function SetSoundLevel(slider, level)
  local percent = math.floor(level * 100 + 0.5)
  if value and value.SetNumber then value.SetNumber("options.soundlevel", percent, true) end
  if sound and sound.SetSoundLevel then sound.SetSoundLevel(percent * 10) end
  if sample.note then sample.note("sound level " .. percent) end
end

local function Hint(name, x, text)
  return SpriteButton{
    name = name, x = x, y = 385, w = 120, h = 42, type = 2, label = text,
    toggled = sample.hints == name,
    command = function(button)
      sample.hints = button.GetName()
      if sample.note then sample.note("hints " .. sample.hints) end
    end,
  }
end

MakeScene{
  name = "options",
  pause = false,
  Window2D{
    name = "optionswindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0, 0, 0, 0.45 },
    UISprite{
      name = "optionspanel",
      x = 400, y = 320, w = 480, h = 380,
      image = menu_style.panel.image, dosplit9 = true, split9 = menu_style.panel.split9,
    },
    SpriteText{
      name = "optionstitle",
      x = 400, y = 170, w = 400, h = 50,
      font = { "", 36, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 2, 2 },
      flags = 5,
      label = "#Options",
    },
    SpriteText{
      name = "soundlabel",
      x = 190, y = 235, w = 200, h = 30,
      font = { "", 22, { 1, 1, 1, 1 } },
      flags = 4,
      label = "#Sound level",
    },
    SpriteText{
      name = "soundvalue",
      x = 610, y = 235, w = 60, h = 30,
      font = { "", 22, { 1.0, 0.86, 0.5, 1.0 } },
      flags = 2 + 4,
      monitor = "options.soundlevel",
      delay = 100,
    },
    SpriteSlider{
      name = "soundlevel",
      x = 190, y = 262, w = 420, h = 24,
      image = "images/ui_track.png", split9 = { 6, 6, 6, 6 },
      margin = 14,
      tick = 0.05,
      value = SoundLevel() / 100,
      onsliderchanged = SetSoundLevel,
      UISprite{ name = "knob", image = "images/ui_knob.png", w = 20, h = 28, hittestself = true, opacity = 0 },
    },
    SpriteText{
      name = "hintlabel",
      x = 190, y = 335, w = 200, h = 30,
      font = { "", 22, { 1, 1, 1, 1 } },
      flags = 4,
      label = "#Hints",
    },
    SetStyle(menu_style.button),
    BeginRadioGroup(),
    Hint("often", 270, "#Often"),
    Hint("rarely", 400, "#Rarely"),
    Hint("never", 530, "#Never"),
    EndRadioGroup(),
    SpriteButton{
      name = "back", x = 400, y = 460, w = 200, label = "#Back", default = true,
      command = function() PopModal("options") end,
    },
  },
}

if sample and sample.note then sample.note("options shown") end
