-- The engine dialog that Escape opens away from the title (the garden, the
-- hidden-object room, the match-three board): the question (the string
-- table's "quit_question") over three buttons, "Back to the title", "Quit"
-- and "Stay", drawn with the engine's own windows. Quit is the default
-- button (Return) and Stay the cancel button (Escape); the answer is the
-- button's name: "title", "yes" or "no".
-- As the pause screen does, it dims the game and keeps its panel to the
-- pause panel's size and place (360 x 220, centred): what moves around it
-- (the garden's fireflies, the lantern's glow) stays in sight, dimmed.
local kButtonScale = 1.25
local kButtonW, kButtonH = 120 * kButtonScale, 44 * kButtonScale
local faces = {
  "images/dialog/button_normal.png",
  "images/dialog/button_pressed.png",
  "images/dialog/button_hover.png",
}
local face = { "__DEFAULT", 20, Color(255, 240, 200) }

local function AnswerButton(name, text, x, y, role)
  local description = {
    name = name, x = x, y = y, type = kPush, close = true, graphics = faces, scale = kButtonScale,
    Text{ name = "label", x = 0, y = 0, w = kButtonW, h = kButtonH, label = text,
          flags = kHAlignCenter + kVAlignCenter, font = face },
  }
  if role then description[role] = true end
  return Button(description)
end

MakeDialog{
  -- The shade over the whole 800 x 600 game (an 8 x 6 image).
  Bitmap{ name = "shade", x = 0, y = 0, image = "images/dialog/shade.png", alpha = true, scale = 100 },
  Window{
    name = "leavepanel", x = kCenter, y = kCenter, w = 360, h = 220,
    Bitmap{ name = "panel", image = "images/dialog/leave_panel.png", alpha = true },
    Text{ name = "question", x = 0, y = 12, w = 360, h = 50, label = "quit_question",
          flags = kHAlignCenter + kVAlignCenter, font = { "__DEFAULT", 28, Color(250, 225, 160) } },
    AnswerButton("title", "#Back to the title", 105, 68),
    AnswerButton("yes", "#Quit", 22, 140, "default"),
    AnswerButton("no", "#Stay", 188, 140, "cancel"),
  },
}
