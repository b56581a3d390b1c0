-- The engine dialog that asks whether to leave the game, drawn with the
-- engine's own windows: a panel with the question (the string table's
-- "quit_question") and two buttons. Yes is
-- the default button (Return) and No the cancel button (Escape); either
-- closes the dialog, and its name is the dialog's answer.
local faces = {
  "images/dialog/button_normal.png",
  "images/dialog/button_pressed.png",
  "images/dialog/button_hover.png",
}
local face = { "__DEFAULT", 20, Color(255, 240, 200) }

local function AnswerButton(name, text, x, role)
  local description = {
    name = name, x = x, y = 116, type = kPush, close = true, graphics = faces,
    Text{ name = "label", x = 0, y = 0, w = 120, h = 44, label = text, flags = kHAlignCenter + kVAlignCenter, font = face },
  }
  description[role] = true
  return Button(description)
end

MakeDialog{
  Window{
    name = "quitpanel", x = kCenter, y = kCenter, w = 360, h = 180,
    Bitmap{ name = "panel", image = "images/dialog/panel.png", alpha = true },
    Text{ name = "question", x = 0, y = 24, w = 360, h = 60, label = "quit_question",
          flags = kHAlignCenter + kVAlignCenter, font = { "__DEFAULT", 28, Color(250, 225, 160) } },
    AnswerButton("yes", "#Yes", 50, "default"),
    AnswerButton("no", "#No", 190, "cancel"),
  },
}
