-- The engine dialog that Escape opens away from the title (the garden, the
-- hidden-object room, the match-three board): the question (the string
-- table's "quit_question") over three buttons, "Back to the title", "Quit"
-- and "Stay", drawn with the engine's own windows at one and a half times
-- the size of the plain quit dialog. Quit is the default button (Return)
-- and Stay the cancel button (Escape); the answer is the button's name:
-- "title", "yes" or "no".
local kScale = 1.5
local faces = {
  "images/dialog/button_normal.png",
  "images/dialog/button_pressed.png",
  "images/dialog/button_hover.png",
}
local face = { "__DEFAULT", 22, Color(255, 240, 200) }

local function AnswerButton(name, text, x, y, role)
  local description = {
    name = name, x = x, y = y, type = kPush, close = true, graphics = faces, scale = kScale,
    Text{ name = "label", x = 0, y = 0, w = 180, h = 66, label = text, flags = kHAlignCenter + kVAlignCenter, font = face },
  }
  if role then description[role] = true end
  return Button(description)
end

MakeDialog{
  Window{
    name = "leavepanel", x = kCenter, y = kCenter, w = 540, h = 270,
    Bitmap{ name = "panel", image = "images/dialog/panel.png", alpha = true, scale = kScale },
    Text{ name = "question", x = 0, y = 22, w = 540, h = 64, label = "quit_question",
          flags = kHAlignCenter + kVAlignCenter, font = { "__DEFAULT", 32, Color(250, 225, 160) } },
    AnswerButton("title", "#Back to the title", 180, 92),
    AnswerButton("yes", "#Quit", 75, 172, "default"),
    AnswerButton("no", "#Stay", 285, 172, "cancel"),
  },
}
