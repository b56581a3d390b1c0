-- The options panel, opened over the title menu: sliders for the music and
-- the sound effects (the sound package's levels, 0 to 1000, kept per player;
-- shown here in percent), a radio group choosing how often the
-- hidden-object room gives a hint (the player's value "options.hints"), a
-- full-screen switch, and "Back".
dofile("scripts/menu/menu_style.lua")

sample = sample or {}

local function HintChoice()
  local choice = value.GetString("options.hints")
  if choice ~= "rarely" and choice ~= "never" then choice = "often" end
  return choice
end

-- A level of the sound package (0 to 1000) as a share of the slider.
local function Share(level) return (level or 800) / 1000 end

local function Percent(share) return math.floor(share * 100 + 0.5) end

-- What a slider does when moved: sets its level and shows it beside the
-- slider's label.
local function LevelSetter(kind, labelName)
  return function(slider, share)
    local percent = Percent(share)
    if kind == "music" then
      sound.SetMusicLevel(percent * 10)
    else
      sound.SetSoundLevel(percent * 10)
    end
    local label = scene.GetNode("options", labelName)
    if label then label.SetText(tostring(percent)) end
    sample.note(kind .. " level " .. percent)
  end
end

local function LevelRow(name, text, y, share)
  return {
    SpriteText{
      name = name .. "label",
      x = 190, y = y, w = 300, h = 30,
      font = { "", 22, { 1, 1, 1, 1 } },
      flags = 4,
      label = text,
    },
    SpriteText{
      name = name .. "value",
      x = 610, y = y, w = 60, h = 30,
      font = { "", 22, { 1.0, 0.86, 0.5, 1.0 } },
      flags = 2 + 4,
      label = "#" .. Percent(share),
    },
    SpriteSlider{
      name = name .. "level",
      x = 190, y = y + 27, w = 420, h = 24,
      image = "images/ui_track.png", split9 = { 6, 6, 6, 6 },
      margin = 14,
      tick = 0.05,
      value = share,
      onsliderchanged = LevelSetter(name, name .. "value"),
      UISprite{ name = "knob", image = "images/ui_knob.png", w = 20, h = 28, hittestself = true, opacity = 0 },
    },
  }
end

-- A hint choice: the radio group keeps one lit; the choice is the player's
-- value, saved at once.
local function Hint(name, x, text)
  return SpriteButton{
    name = name, x = x, y = 378, w = 120, h = 42, type = 2, label = text,
    toggled = HintChoice() == name,
    command = function()
      value.SetString("options.hints", name, true)
      sample.note("hints " .. name)
    end,
  }
end

local function FullScreenLabel()
  if state.IsFullScreen() then return "#Full screen: on" end
  return "#Full screen: off"
end
-- The label the full-screen button shows.
local shownFullScreenLabel = FullScreenLabel()

local music = LevelRow("music", "#Music", 160, Share(sound.GetMusicLevel()))
local effects = LevelRow("sound", "#Sound effects", 235, Share(sound.GetSoundLevel()))

MakeScene{
  name = "options",
  pause = false,
  Window2D{
    name = "optionswindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0, 0, 0, 0.45 },
    UISprite{
      name = "optionspanel",
      x = 400, y = 305, w = 480, h = 470,
      image = menu_style.panel.image, dosplit9 = true, split9 = menu_style.panel.split9,
    },
    SpriteText{
      name = "optionstitle",
      x = 400, y = 110, w = 400, h = 50,
      font = { "", 36, { 1.0, 0.86, 0.5, 1.0 } },
      shadow = { { 0, 0, 0, 0.6 }, 2, 2 },
      flags = 5,
      label = "#Options",
    },
    music[1], music[2], music[3],
    effects[1], effects[2], effects[3],
    SpriteText{
      name = "hintlabel",
      x = 190, y = 318, w = 400, h = 30,
      font = { "", 22, { 1, 1, 1, 1 } },
      flags = 4,
      label = "#Hints in the room (Space)",
    },
    SetStyle(menu_style.button),
    BeginRadioGroup(),
    Hint("often", 270, "#Often"),
    Hint("rarely", 400, "#Rarely"),
    Hint("never", 530, "#Never"),
    EndRadioGroup(),
    -- The label follows the display however it changes (this button,
    -- Alt+Enter): it is looked at before every frame is drawn.
    SpriteButton{
      name = "fullscreen", x = 400, y = 440, w = 260, label = FullScreenLabel(),
      update_draw = true,
      onupdate = function(button)
        local label = FullScreenLabel()
        if label ~= shownFullScreenLabel then
          shownFullScreenLabel = label
          button.SetLabel(label)
          sample.note("options full screen " .. (state.IsFullScreen() and "on" or "off"))
        end
        return true
      end,
      command = function()
        local done = state.ToggleFullScreen()
        sample.KeepDisplayChoice()
        sample.note("full screen " .. (state.IsFullScreen() and "on" or "off") .. (done and "" or " (refused)"))
      end,
    },
    SpriteButton{
      name = "back", x = 400, y = 500, w = 200, label = "#Back", default = true,
      command = function() sample.CloseLayer("options") end,
    },
    ClearStyle(),
  },
}

sample.note("options shown: music " .. Percent(Share(sound.GetMusicLevel())) .. ", sound " ..
            Percent(Share(sound.GetSoundLevel())) .. ", hints " .. HintChoice() .. ", full screen " ..
            (state.IsFullScreen() and "on" or "off"))
