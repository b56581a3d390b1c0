// The board's sprites under a scene node: pieces, tile backs and locks.
#include <gtest/gtest.h>

#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/tasks/task_list.h"
#include "framework/core/services/asset_loaders.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/nodes/scene_event.h"
#include "framework/scene/nodes/v2d_node.h"
#include "game/match_three/game.h"
#include "game/match_three/sprites/piece.h"
#include "game/match_three/sprites/scene_board_view.h"
#include "game/match_three/sprites/tileback.h"

namespace {

class SceneBoardViewTest : public ::testing::Test {
 protected:
  SceneBoardViewTest() : game(nullptr, tasks, nullptr, nullptr) {
    auto owned = std::make_unique<R3SceneBoardView>(game.GetWeakHandle(), nullptr);
    view = owned.get();
    game.SetView(std::move(owned));
    view->SetBoardNode(board);
  }

  TTaskList tasks;
  R3Game game;
  R3SceneBoardView* view = nullptr;
  std::shared_ptr<VSceneNode> board = VSceneNode::CreateFromFactory(&V2DNode::Create);
};

TEST_F(SceneBoardViewTest, EveryLockOfACellComesOffTheBoard) {
  view->AddLockSprites({1, 1}, {52, 52}, "lock.png", 3);
  ASSERT_EQ(board->GetChildren().size(), 3u);
  int flipped = 0;
  for (const auto& child : board->GetChildren()) {
    const auto lock = V2DNode::CastFrom(child);
    EXPECT_FLOAT_EQ(lock->GetLayer(), R3SceneBoardView::kLockLayer);
    flipped += (lock->DrawSpec().flags & 1u) != 0 ? 1 : 0;
  }
  EXPECT_EQ(flipped, 2);
  for (int hit = 1; hit <= 3; ++hit) {
    view->RemoveLockSprite({1, 1});
    EXPECT_EQ(view->GetLockSpriteCount({1, 1}), 3 - hit);
    EXPECT_EQ(board->GetChildren().size(), 3u - hit);
  }
  view->RemoveLockSprite({1, 1});
  EXPECT_TRUE(board->GetChildren().empty());
}

TEST_F(SceneBoardViewTest, PiecesAndTilebacksAreSpritesOfTheirOwnKinds) {
  const R3PiecePtr piece = view->MakePiece();
  view->AddPiece(piece);
  ASSERT_EQ(board->GetChildren().size(), 1u);
  const auto node = R3Piece::CastFrom(board->GetChildren().front());
  ASSERT_TRUE(node);
  EXPECT_STREQ(node->GetClassName(), "R3Piece");
  EXPECT_TRUE(node->IsKindOf(VSpriteObject::TypeId()));
  EXPECT_TRUE(node->HitTestsSelf());
  piece->SetType("ruby", "missing.png");
  EXPECT_EQ(node->GetName(), "ruby");
  piece->SetHighlight(true);
  EXPECT_FLOAT_EQ(node->GetAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(node->GetTint().g, 0.0f);
  piece->SetHighlight(false);
  EXPECT_FLOAT_EQ(node->GetTint().g, 1.0f);
  piece->RemoveFromBoard();
  EXPECT_TRUE(board->GetChildren().empty());

  view->AddTileback({2, 3}, {104, 156}, "", 2);
  const auto tileback = view->GetTilebackAtPos({2, 3});
  ASSERT_TRUE(tileback);
  EXPECT_STREQ(tileback->GetClassName(), "R3Tileback");
  EXPECT_EQ(tileback->GetCurrentFrame(), 2);
  view->SetTilebackFrame({2, 3}, -1);
  EXPECT_EQ(tileback->GetCurrentFrame(), 2) << "beside no cell the frame stays";
  R3Board cells;
  ASSERT_TRUE(cells.Parse("10:10:40:40,3:3:0:0"));
  tileback->UpdateFrame(&cells);
  EXPECT_EQ(tileback->GetCurrentFrame(), 15) << "a present cell to the right";
}

// Pieces are pressed with the left button; the right and middle buttons
// neither select nor swap.
TEST_F(SceneBoardViewTest, OnlyTheLeftButtonPressesAPiece) {
  // The level names no board file: its board is given here.
  game.RegisterLevelText("level.xml", "<l><goal object=\"a\" amount=\"1\"/></l>");
  auto cells = std::make_unique<R3Board>();
  ASSERT_TRUE(cells->Parse("10:10:20:10,0:0:0:0,1:0:0:0"));
  game.GetLevel()->SetBoard(std::move(cells));
  game.InitGame({});
  const auto piece = std::dynamic_pointer_cast<R3Piece>(game.GetPieceAtPos({0, 0}));
  ASSERT_TRUE(piece);
  TVec2 at;
  for (const MouseButton button : {MouseButton::kRightButton, MouseButton::kMiddleButton}) {
    piece->OnMouseDown(at, static_cast<uint32_t>(button));
    EXPECT_FALSE(game.GetSelected()) << static_cast<uint32_t>(button);
  }
  piece->OnMouseDown(at, static_cast<uint32_t>(MouseButton::kLeftButton));
  EXPECT_EQ(game.GetSelected(), game.GetPieceAtPos({0, 0}));
}

// A second deal takes the earlier deal's sprites off the board node (its
// pieces, tile backs and locks), where they stayed under the new ones; what
// the script put on the board node stays, and so do the earlier sprites it
// moved to another node (an old board fading out as the new one comes in).
TEST_F(SceneBoardViewTest, ASecondDealTakesTheEarlierDealsSpritesOffTheBoardNode) {
  game.RegisterLevelText("level.xml", "<l><goal object=\"a\" amount=\"1\"/></l>");
  auto cells = std::make_unique<R3Board>();
  // Two present cells, the second locked (x:y:marks:locks).
  ASSERT_TRUE(cells->Parse("10:10:20:10,0:0:0:0,1:0:0:1"));
  game.GetLevel()->SetBoard(std::move(cells));
  game.InitGame({});
  const size_t dealt = board->GetChildren().size();
  // Pieces, tile backs and the lock.
  ASSERT_GE(dealt, 4u);
  const auto own = VSceneNode::CreateFromFactory(&V2DNode::Create);
  board->AddChild(own);
  // A piece, a tile back and the lock moved to another node.
  const auto elsewhere = VSceneNode::CreateFromFactory(&V2DNode::Create);
  std::vector<std::shared_ptr<VSceneNode>> moved = {
      std::dynamic_pointer_cast<R3Piece>(game.GetPieceAtPos({0, 0})),
      view->GetTilebackAtPos({1, 0})};
  for (const auto& child : board->GetChildren())
    if (const auto sprite = V2DNode::CastFrom(child);
        sprite && sprite->GetLayer() == R3SceneBoardView::kLockLayer)
      moved.push_back(child);
  ASSERT_EQ(moved.size(), 3u);
  for (const auto& node : moved) {
    ASSERT_TRUE(node);
    board->RemoveChild(node);
    elsewhere->AddChild(node);
  }
  for (int deal = 0; deal < 3; ++deal) game.InitGame({});
  EXPECT_EQ(board->GetChildren().size(), dealt + 1);
  EXPECT_EQ(own->GetParent(), board);
  EXPECT_EQ(elsewhere->GetChildren().size(), moved.size());
  for (const auto& node : moved) EXPECT_EQ(node->GetParent(), elsewhere);
  EXPECT_EQ(view->GetLockSpriteCount({1, 0}), 1);
}

// Tile backs and locks load and run their animation scripts in the board's
// scene, as the pieces do.
TEST(R3SceneBoardViewContextTest, TilebacksAndLocksAreMadeInTheScene) {
  TTaskList tasks;
  R3Game game(nullptr, tasks, nullptr, nullptr);
  const auto context = std::make_shared<VSceneContext>();
  auto owned = std::make_unique<R3SceneBoardView>(game.GetWeakHandle(), context);
  R3SceneBoardView& view = *owned;
  game.SetView(std::move(owned));
  const std::shared_ptr<VSceneNode> board = VSceneNode::CreateFromFactory(&V2DNode::Create);
  view.SetBoardNode(board);
  view.AddTileback({0, 0}, {}, "", 0);
  view.AddLockSprites({0, 0}, {}, "", 1);
  ASSERT_EQ(board->GetChildren().size(), 2u);
  for (const auto& child : board->GetChildren()) EXPECT_EQ(child->GetSceneContext(), context);
}

// A piece image, tile back or lock image that is not there is named once
// on standard error and in the log, however many sprites ask for it.
TEST(R3SceneBoardViewContextTest, AMissingImageIsNamedOnce) {
  ForgetContentErrors();
  TTaskList tasks;
  R3Game game(nullptr, tasks, nullptr, nullptr);
  IAssetLoaders loadNothing;
  VAssetManager assets(nullptr, loadNothing);
  const auto context = std::make_shared<VSceneContext>();
  context->assets = &assets;
  auto owned = std::make_unique<R3SceneBoardView>(game.GetWeakHandle(), context);
  R3SceneBoardView& view = *owned;
  game.SetView(std::move(owned));
  view.SetBoardNode(VSceneNode::CreateFromFactory(&V2DNode::Create));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    view.MakePiece()->SetType("ruby", "pieces/ruby.png");
    view.AddTileback({i, 0}, {}, "anims/match3_tileback.xml", 0);
    view.AddLockSprites({i, 0}, {}, "images/lock.png", 2);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pieces/ruby.png: the image of the match-three piece 'ruby' is not there\n"
            "anims/match3_tileback.xml: the match-three tile-back animation is not there\n"
            "images/lock.png: the match-three lock image is not there\n");
  ForgetContentErrors();
}

// A piece that outlives its game is a plain sprite.
TEST(R3PieceTest, APieceWithoutItsGameIgnoresPresses) {
  TTaskList tasks;
  std::shared_ptr<R3Piece> piece;
  {
    R3Game game(nullptr, tasks, nullptr, nullptr);
    game.SetView(std::make_unique<R3SceneBoardView>(game.GetWeakHandle(), nullptr));
    piece = R3Piece::CastFrom(std::dynamic_pointer_cast<VSceneNode>(game.GetView()->MakePiece()));
  }
  ASSERT_TRUE(piece);
  TVec2 at;
  piece->OnMouseDown(at, 1);
  piece->MoveTo(1, 1, 10);
  EXPECT_FALSE(piece->IsMoving());
}

}  // namespace
