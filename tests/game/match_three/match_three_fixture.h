#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../framework/core/framework_fixture.h"
#include "framework/core/values/value_manager.h"
#include "game/match_three/game.h"

// A piece that only records what the rules ask of it; its moves end when
// the fixture says so.
class FakePiece : public IR3BoardPiece {
 public:
  TString GetType() const override { return type; }
  void SetType(const TString& newType, const TString& newTexture) override {
    type = newType;
    texture = newTexture;
  }
  bool IsMoving() const override { return moving; }
  void StartMove(TVec2 delta, uint32_t timeMs) override {
    if (moving) return;
    moving = true;
    travel = delta;
    moveTime = timeMs;
  }
  TVec2 GetBoardPosition() const override { return position; }
  void SetBoardPosition(TVec2 at) override { position = at; }
  void SetPickable(bool on) override { pickable = on; }
  void SetLayer(float value) override { layer = value; }
  void SetHighlight(bool on) override { highlighted = on; }
  void RemoveFromBoard() override { onBoard = false; }
  void PushProxy(lua_State* L) override { lua_pushstring(L, type.CStr()); }

  TString type;
  TString texture;
  bool moving = false;
  TVec2 travel;
  uint32_t moveTime = 0;
  TVec2 position;
  bool pickable = true;
  float layer = 0.0f;
  bool highlighted = false;
  bool onBoard = false;
};

// A board drawing that records sprites by cell.
class FakeView : public IR3BoardView {
 public:
  void SetBoardNodeFromLua(lua_State* L, int index) override { hasBoard = !lua_isnil(L, index); }
  bool HasBoardNode() const override { return hasBoard; }
  void SetBoardOffset(TVec2 at) override { offset = at; }
  TVec2 GetMousePosition() const override { return mouse; }
  R3PiecePtr MakePiece() override {
    auto piece = std::make_shared<FakePiece>();
    made.push_back(piece);
    return piece;
  }
  void AddPiece(const R3PiecePtr& piece) override {
    static_cast<FakePiece&>(*piece).onBoard = true;
  }
  void AddTileback(R3GridPos pos, TVec2, const TString& texture, int32_t frame) override {
    tilebackTexture = texture;
    frames[pos] = frame;
  }
  void SetTilebackFrame(R3GridPos pos, int32_t frame) override {
    if (frame >= 0) frames[pos] = frame;
  }
  size_t TilebackScriptBytes(const TString&) override { return scriptBytes; }
  void SetTilebacksRunFrameScript(bool run) override { runsFrameScript = run; }
  void AddLockSprites(R3GridPos pos, TVec2, const TString&, int32_t count) override {
    locks[pos] = count;
  }
  void RemoveLockSprite(R3GridPos pos) override {
    if (locks[pos] > 0) --locks[pos];
  }
  int32_t GetLockSpriteCount(R3GridPos pos) const override {
    const auto found = locks.find(pos);
    return found != locks.end() ? found->second : 0;
  }

  bool hasBoard = true;
  TVec2 offset;
  TVec2 mouse;
  TString tilebackTexture;
  size_t scriptBytes = 0;  // what a tile back's frame script holds
  bool runsFrameScript = false;
  std::vector<std::shared_ptr<FakePiece>> made;
  std::map<R3GridPos, int32_t> frames;
  std::map<R3GridPos, int32_t> locks;
};

// A game that notes its cascades.
class RecordingGame : public R3Game {
 public:
  using R3Game::R3Game;
  std::vector<int32_t> cascades;

 protected:
  void OnCascade(int32_t count) override { cascades.push_back(count); }
};

// A game on a Lua state with a recording callback table, a value store, a
// fake view and a random source that counts up.
class MatchThreeTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    values = std::make_unique<VValueManager>(nullptr, nullptr, nullptr);
    values->SetNumber("r3.min_match_size", 3, false);
    values->SetString("r3.boards_root", "boards/", false);
    values->SetString("r3.boards_extension", ".txt", false);
    values->SetString("r3.piece_root", "pieces/", false);
    values->SetString("r3.piece_extension", ".png", false);
    // Every value the game reads is declared, as a game declares them.
    values->SetNumber("r3.piece_speed", 0, false);
    values->SetString("r3.tileback_root", "", false);
    values->SetString("r3.lock_path", "", false);
    game = std::make_unique<RecordingGame>(lua.get(), mTasks, values.get(), [this] {
      if (draws.empty()) return counter++;
      const uint32_t next = draws.front();
      draws.pop_front();
      return next;
    });
    auto fakeView = std::make_unique<FakeView>();
    view = fakeView.get();
    game->SetView(std::move(fakeView));
    ASSERT_EQ(
        Run(lua.get(),
            "log = ''\n"
            "cb = {\n"
            "  OnMatchRemoved = function(t) local s = 'M'\n"
            "    local i = 0\n"
            "    while t[i] do s = s .. '(' .. t[i].x .. ',' .. t[i].y .. ')'; i = i + 1 end\n"
            "    log = log .. s .. ';' end,\n"
            "  OnGoalDecremented = function(o) log = log .. 'D' .. o .. ';' end,\n"
            "  OnGoalObtained = function(o) log = log .. 'O' .. o .. ';' end,\n"
            "  OnAllGoalsObtained = function() log = log .. 'A;' end,\n"
            "  OnGameOver = function() log = log .. 'G;' end,\n"
            "}\n"
            "r3.RegisterCallbackTable(cb)"),
        "");
  }

  void TearDown() override {
    game.reset();
    values.reset();
    FrameworkTest::TearDown();
  }

  // Writes a board file "boards/<name>.txt" and a level naming it, and
  // registers the level.
  void Level(const std::string& board, const std::string& elements) {
    Put("assets/boards/test.txt", board);
    Put("assets/level.xml", "<level><boardname>test</boardname>" + elements + "</level>");
    game->RegisterLevel("level.xml");
  }

  // A full rectangular board text of cells of 10 x 10 pixels.
  static std::string Rectangle(int columns, int rows) {
    std::string text = "10:10:" + std::to_string(columns * 10) + ":" + std::to_string(rows * 10);
    for (int x = 0; x < columns; ++x)
      for (int y = 0; y < rows; ++y)
        text += "," + std::to_string(x) + ":" + std::to_string(y) + ":0:0";
    return text;
  }

  // Gives the pieces on the board the types of a picture, one letter per
  // cell, rows from the top ('.' leaves a cell as it is).
  void Paint(const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y) {
      for (size_t x = 0; x < rows[y].size(); ++x) {
        if (rows[y][x] == '.') continue;
        if (const R3PiecePtr piece =
                game->GetPieceAtPos({static_cast<int32_t>(x), static_cast<int32_t>(y)}))
          piece->SetType(std::string(1, rows[y][x]).c_str(), "");
      }
    }
  }

  // The types on the board as a picture ('_' an empty cell, ' ' no cell).
  std::vector<std::string> Picture() const {
    const R3Board* board = game->GetBoard();
    std::vector<std::string> rows;
    for (int32_t y = 0; y < board->RowCount(); ++y) {
      std::string row;
      for (int32_t x = 0; x < board->ColumnCount(); ++x) {
        const R3PiecePtr piece = game->GetPieceAtPos({x, y});
        row += !board->IsPresent({x, y}) ? ' ' : piece ? piece->GetType().CStr()[0] : '_';
      }
      rows.push_back(row);
    }
    return rows;
  }

  FakePiece& At(int32_t x, int32_t y) {
    const R3PiecePtr piece = game->GetPieceAtPos({x, y});
    EXPECT_NE(piece, nullptr) << x << "," << y;
    return static_cast<FakePiece&>(*piece);
  }

  void Press(int32_t x, int32_t y) { game->OnPieceClicked(game->GetPieceAtPos({x, y})); }

  // Ends every move, in the order they were made, until nothing moves;
  // with `passes` the removal passes of the resting board run as well.
  // Answers how many moves ended.
  int Settle(bool passes = true) {
    int ended = 0;
    for (int guard = 0; guard < 10000; ++guard) {
      std::shared_ptr<FakePiece> mover;
      for (const auto& piece : view->made)
        if (piece->moving) {
          mover = piece;
          break;
        }
      if (mover) {
        mover->moving = false;
        mover->position += mover->travel;
        ++ended;
        game->OnPieceArrived(mover);
        continue;
      }
      if (!passes || !game->AreMatchesPending()) return ended;
      game->Update("removematches", 0, 0, 0);
    }
    ADD_FAILURE() << "the board never came to rest";
    return ended;
  }

  std::string Log() { return Global(lua.get(), "log"); }
  void ClearLog() { ASSERT_EQ(Run(lua.get(), "log = ''"), ""); }

  LuaWorld lua;
  std::unique_ptr<VValueManager> values;
  std::unique_ptr<RecordingGame> game;
  FakeView* view = nullptr;
  // The random source: the queued numbers first, then a counter.
  std::deque<uint32_t> draws;
  uint32_t counter = 0;
};
