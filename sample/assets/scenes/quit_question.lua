-- Escape's question on the title (and on the options and players panels
-- over it): "Leave the game?" on a panel in the middle, with Yes and No;
-- the title stays in sight around it. Yes (or Return) leaves the game, No
-- (or Escape) goes back. Opened with DoModal by sample.Ask
-- (scripts/mainloop.lua), which gets the button's name as the answer.
dofile("scripts/menu/question_style.lua")

MakeScene{
  name = "question",
  Window2D{
    name = "questionwindow",
    x = 0, y = 0, w = 800, h = 600,
    UISprite{ name = "questionpanel", x = 400, y = 300, w = 360, h = 180,
              image = "images/dialog/panel.png" },
    question_style.Question(264, 60),
    question_style.Answer("yes", "#Yes", 330, 348, 120, 44, true),
    question_style.Answer("no", "#No", 470, 348, 120, 44),
  },
}

question_style.Shown("questionpanel")
