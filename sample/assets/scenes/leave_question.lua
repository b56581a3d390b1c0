-- Escape's question away from the title (the garden, the hidden-object
-- room, the match-three board, and the pause screen over them): "Leave the
-- game?" with "Back to the title", "Quit" and "Stay". Quit (or Return)
-- leaves the game, Stay (or Escape) goes back. Opened with DoModal by
-- sample.Ask (scripts/mainloop.lua), which gets the button's name as the
-- answer: "title", "yes" or "no".
-- As the pause screen does, it dims the game and keeps its panel to the
-- pause panel's size and place (360 x 220, centred): what moves around it
-- (the garden's fireflies, the lantern's glow) stays in sight, dimmed.
dofile("scripts/menu/question_style.lua")

MakeScene{
  name = "question",
  Window2D{
    name = "questionwindow",
    x = 0, y = 0, w = 800, h = 600,
    bgcolor = { 0.02, 0.02, 0.08, 0.7 },
    UISprite{ name = "questionpanel", x = 400, y = 300, w = 360, h = 220,
              image = "images/dialog/leave_panel.png" },
    question_style.Question(227, 50),
    question_style.Answer("title", "#Back to the title", 400, 285.5, 150, 55),
    question_style.Answer("yes", "#Quit", 317, 357.5, 150, 55, true),
    question_style.Answer("no", "#Stay", 483, 357.5, 150, 55),
  },
}

question_style.Shown("questionpanel")
