-- A screen that answers "yes" as it closes itself.
MakeScene{
  name = "answer",
  Window2D{ name = "answerwindow", x = 0, y = 0, w = 640, h = 480, bgcolor = FColor(0.2, 0.4, 0.1) },
}
hadex.StartTimer(50, function()
  __gModalReturn = "yes"
  PopModal()
  return false
end)
