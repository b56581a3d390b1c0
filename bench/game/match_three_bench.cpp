// The match-three rules on a 10 x 10 board of four piece types (runs and
// cascades are frequent): each move finds a swap that makes a run, presses
// the two pieces, and resolves every fall, refill and removal pass until the
// board rests. Pieces arrive at once. A board without a move is dealt again
// (not counted). Prints
//   match-three: <us> us per move
// which must stay far below a frame (16 ms, kFrameUs). Then reads a level of
// 30,000 goals written one element a line and all on one line (as exporters
// write XML), and prints
//   match-three level of 30000 goals: <ms> ms on many lines, <ms> ms on one line
// which must be about the same: the place of every element is looked up.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "core/platform/tasks/task_list.h"
#include "framework/core/values/value_manager.h"
#include "game/match_three/game.h"
#include "median.h"

namespace {

constexpr int kSide = 10;
constexpr int kMoves = 1000;
// One frame at 60 frames per second.
constexpr double kFrameUs = 1e6 / 60;

// A piece whose moves end when the board says so.
class InstantPiece : public IR3BoardPiece {
 public:
  TString GetType() const override { return mType; }
  void SetType(const TString& type, const TString&) override { mType = type; }
  bool IsMoving() const override { return mMoving; }
  void StartMove(TVec2, uint32_t) override { mMoving = true; }
  TVec2 GetBoardPosition() const override { return {}; }
  void SetBoardPosition(TVec2) override {}
  void SetPickable(bool) override {}
  void SetLayer(float) override {}
  void SetHighlight(bool) override {}
  void RemoveFromBoard() override {}
  void PushProxy(lua_State*) override {}
  void EndMove() { mMoving = false; }

 private:
  TString mType;
  bool mMoving = false;
};

// A board drawing that keeps the moving pieces in order of their moves.
class InstantView : public IR3BoardView {
 public:
  void SetBoardNodeFromLua(lua_State*, int) override {}
  bool HasBoardNode() const override { return true; }
  void SetBoardOffset(TVec2) override {}
  TVec2 GetMousePosition() const override { return {}; }
  R3PiecePtr MakePiece() override { return std::make_shared<InstantPiece>(); }
  void AddPiece(const R3PiecePtr&) override {}
  void AddTileback(R3GridPos, TVec2, const TString&, int32_t) override {}
  void SetTilebackFrame(R3GridPos, int32_t) override {}
  void AddLockSprites(R3GridPos, TVec2, const TString&, int32_t) override {}
  void RemoveLockSprite(R3GridPos) override {}
  int32_t GetLockSpriteCount(R3GridPos) const override { return 0; }
};

std::string BoardText() {
  std::ostringstream text;
  text << "60:60:" << kSide * 60 << ":" << kSide * 60;
  for (int x = 0; x < kSide; ++x)
    for (int y = 0; y < kSide; ++y) text << "," << x << ":" << y << ":0:0";
  return text.str();
}

// Ends every move and runs the removal passes until the board rests.
void Resolve(R3Game& game) {
  for (;;) {
    bool ended = false;
    for (const auto& [pos, piece] : std::map<R3GridPos, R3PiecePtr>(game.Pieces())) {
      if (!piece || !piece->IsMoving()) continue;
      static_cast<InstantPiece&>(*piece).EndMove();
      game.OnPieceArrived(piece);
      ended = true;
    }
    if (ended) continue;
    if (!game.AreMatchesPending()) return;
    game.Update("removematches", 0, 0, 0);
  }
}

// Presses a swap that makes a run; false when the board has none.
bool PlayOneMove(R3Game& game) {
  for (const auto& [pos, piece] : std::map<R3GridPos, R3PiecePtr>(game.Pieces())) {
    if (!piece) continue;
    for (const R3GridPos next : {R3GridPos{pos.x + 1, pos.y}, R3GridPos{pos.x, pos.y + 1}}) {
      const R3PiecePtr other = game.GetPieceAtPos(next);
      R3RunVector runs;
      if (!other || !game.SwapMakesMatch(piece, other, runs)) continue;
      game.OnPieceClicked(piece);
      game.OnPieceClicked(other);
      return true;
    }
  }
  return false;
}

// A level of many goals, one element a line or all on one line.
std::string ManyGoals(int goals, bool oneLine) {
  std::string text = "<level><boardname>b</boardname>";
  for (int i = 0; i < goals; ++i) {
    if (!oneLine) text += "\n";
    text += "<goal object=\"piece_" + std::to_string(i) + "\" amount=\"4\" mastery=\"2\"/>";
  }
  return text + "</level>";
}

// The median time of reading the level text, in milliseconds.
double LevelReadMs(R3Game& game, const std::string& text) {
  const TString xml(text.c_str());
  std::vector<double> times;
  for (int run = 0; run < 5; ++run)
    times.push_back(bench::TimeOf([&] { game.RegisterLevelText("bench.xml", xml); }));
  return bench::Median(times);
}

}  // namespace

int main() {
  TTaskList tasks;
  VValueManager values(nullptr, nullptr, nullptr);
  values.SetNumber("r3.min_match_size", 3, false);
  TRandom random;
  R3Game game(nullptr, tasks, &values, [&random] { return random.Next(); });
  game.SetView(std::make_unique<InstantView>());
  // The bench's level names no board file: its board is given below, and
  // the level's report of the missing name is not wanted.
  SetContentErrorSink([](const ContentError&, ContentErrorOutput) {});
  auto board = std::make_unique<R3Board>();
  board->Parse(BoardText().c_str());
  game.RegisterLevelText(
      "bench.xml",
      "<level><goal object=\"a\" amount=\"1000000\"/><goal object=\"b\" amount=\"1000000\"/>"
      "<goal object=\"c\" amount=\"1000000\"/><goal object=\"d\" amount=\"1000000\"/></level>");
  game.GetLevel()->SetBoard(std::move(board));
  game.InitGame({});

  int moves = 0, deals = 0;
  const auto start = std::chrono::steady_clock::now();
  while (moves < kMoves) {
    if (!PlayOneMove(game)) {
      game.InitGame({});
      ++deals;
      continue;
    }
    Resolve(game);
    ++moves;
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      kMoves;
  std::printf("match-three: %.1f us per move (%d moves, %d new boards; aim: far below a frame of %.0f us)\n", us, moves,
              deals, kFrameUs);

  constexpr int kGoals = 30000;
  const double manyLines = LevelReadMs(game, ManyGoals(kGoals, false));
  const double oneLine = LevelReadMs(game, ManyGoals(kGoals, true));
  std::printf("match-three level of %d goals: %.1f ms on many lines, %.1f ms on one line (aim: "
              "about the same)\n",
              kGoals, manyLines, oneLine);
  return 0;
}
