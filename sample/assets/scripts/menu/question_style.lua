-- The look of Escape's questions (scenes/quit_question.lua on the title,
-- scenes/leave_question.lua elsewhere): an opaque panel in the middle with
-- the string table's "quit_question" ("Leave the game?") over its answer
-- buttons, gold on plum. Each button answers with its own name
-- (sample.AnswerQuestion, scripts/mainloop.lua); the one declared with
-- `default` is the one Return clicks.
question_style = {}

-- The question's line, centred in a box of the panel's width.
function question_style.Question(y, h)
  return SpriteText{
    name = "question", x = 400, y = y, w = 360, h = h,
    font = { "", 28, { 0.98, 0.88, 0.63, 1 } },
    flags = 5,
    label = "quit_question",
  }
end

-- An answer button of w x h centred at x, y; `isDefault`: Return clicks it.
function question_style.Answer(name, text, x, y, w, h, isDefault)
  return SpriteButton{
    name = name, x = x, y = y, w = w, h = h, label = text, default = isDefault,
    -- The face keeps its rim however large the button is; the button is
    -- picked by its rectangle.
    dosplit9 = true, split9 = { 12, 12, 12, 12 }, opacity = 0,
    font = { "", 20, { 1, 0.94, 0.78, 1 } },
    flags = 5,
    StateBlock{
      { state = "default", image = "images/dialog/button_normal.png" },
      { state = "over", image = "images/dialog/button_hover.png" },
      { state = "down", image = "images/dialog/button_pressed.png" },
    },
    command = function() sample.AnswerQuestion(name) end,
  }
end

-- Once the layer is made: its panel takes the keys (a text box under the
-- question types nothing until it is answered; sample.Ask gives the keys
-- back), and Escape may answer it.
function question_style.Shown(panel)
  local node = scene.GetNode("question", panel)
  if node and node.GetFocus then node.GetFocus() end
  sample.QuestionShown()
end
