/*
 * Runs Lua scene text through a scene controller and checks the node tree, saved text, draw order
 * and errors that result. MakeScene text fills a given parent node, whose descendants are then
 * looked up by name with Find. Other Lua code goes through Run, which answers an empty string on
 * success and the error text otherwise; results come back through globals, and Global reads an
 * unset one as "nil". Publish must give a script its node under a global name before the script
 * uses it. Nodes that are made or detached stay alive until Tick, so the lifetime tests depend on
 * when it is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/os/thread_stack.h"
#include "scene_controller_fixture.h"

namespace {

// --- declaration and layout ------------------------------------------------

TEST_F(SceneControllerTest, SceneFileDeclaresNodesPlacedByTheAnchorConstants) {
  Put("assets/scenes/layout.lua",
      "MakeScene{ name = 'root', w = 800, h = 600,\n"
      "  Box{ name = 'panel', x = kCenter, y = kMax - 100, w = 200, h = 100,\n"
      "    Box{ name = 'corner', x = kMax - 20, y = 10, w = kMax - 40, h = 20 },\n"
      "  },\n"
      "  Box{ name = 'filler', x = kCenter + 10, y = kCenter, w = kCenter, h = kMax },\n"
      "}\n");
  // The path is given without the leading assets/ under which the file was written.
  ASSERT_TRUE(controller->MakeSceneFromFile(root, "scenes/layout.lua"));
  EXPECT_EQ(root->GetName(), "root");
  EXPECT_EQ(root->GetLocalRect(), TRect(0, 0, 800, 600));

  // Anchors resolve against the direct parent, so the corner uses the panel's 200 by 100 and not
  // the root's 800 by 600. The filler's x follows from its width, which resolves to 0: (800 - 0) /
  // 2 + 10 = 410.
  const struct {
    const char* name;
    const char* parent;
    TVec2 position;
    TRect local;
  } cases[] = {
      // centred: (800 - 200) / 2; from the far edge: 600 - 100
      {"panel", "root", {300, 500}, {0, 0, 200, 100}},
      // inside the panel: 200 - 20, and a width of 200 - 40
      {"corner", "panel", {180, 10}, {0, 0, 160, 20}},
      // a centred size keeps its value; the height from the far edge is the
      // parent's whole height, so the centred y is 0
      {"filler", "root", {410, 0}, {0, 0, 0, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = Find(c.name);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetParent()->GetName(), c.parent);
    EXPECT_EQ(node->GetPosition(), c.position);
    EXPECT_EQ(node->GetLocalRect(), c.local);
  }
  // The declaration function exists while a scene is being made and is taken away afterwards, so
  // other scripts cannot call it by accident.
  EXPECT_EQ(Global(L(), "MakeScene"), "nil");
}

TEST_F(SceneControllerTest, LayoutBandsAroundTheAnchorConstantsAreOpen) {
  // Two bands are decoded, around 160000 (mode 1) and around 80000 (mode 2), and both stop just
  // short of 39900 to either side. So 160000 + 39899 gives offset 39899, while 160000 - 39900 =
  // 120100 and 80000 + 39900 = 119900 lie in neither band and stay plain coordinates.
  const struct {
    double value;
    int mode;
    double decoded;
  } cases[] = {
      {160000 - 20, 1, -20},   {121000, 1, -39000},      {160000 + 39899, 1, 39899},
      {160000 - 39900, 0, 0},  {80000 + 39900, 0, 0},    {100000, 2, 20000},
      {80000 - 39900, 0, 0},   {80000 - 39899, 2, -39899}, {5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto table = VLuaTable::NewTable(L());
    table->SetNumber("x", c.value);
    // The table is changed in place: inside a band the mode goes to xmode and x is overwritten
    // with the offset from the band's centre. Reading xmode with default 0 treats a missing mode
    // and mode 0 alike.
    VSceneController::ApplyLayout(*table);
    EXPECT_EQ(table->GetInt("xmode", 0), c.mode);
    EXPECT_DOUBLE_EQ(table->GetFloat("x", 0), c.mode == 0 ? float(c.value) : float(c.decoded));
    // The axes are decoded independently: a table without y gains no mode for it.
    EXPECT_FALSE(table->HasField("ymode"));
  }
}

TEST_F(SceneControllerTest, NodeIsAttachedBeforeReadingAndHasItsChildrenAfter) {
  // Records, at each stage, whether the parent is set and how many children exist.
  class StageNode : public BoxNode {
   public:
    static VSceneNode* Create() { return new StageNode(); }
    // The base class reads first, and the state is noted afterwards. At this point the node must
    // already have its parent, since anchored positions need the parent's size, but none of its
    // declared children.
    void ReadDescription(const VLuaTable& t) override {
      BoxNode::ReadDescription(t);
      parentWhenRead = GetParent() != nullptr;
      childrenWhenRead = GetChildren().size();
    }
    void OnAddedToScene(const VLuaTable& t) override {
      BoxNode::OnAddedToScene(t);
      childrenWhenAdded = GetChildren().size();
    }
    bool parentWhenRead = false;
    // The starting values differ from the expected 0 and 2, so a hook that is never called fails
    // the test instead of passing on its defaults.
    size_t childrenWhenRead = 99, childrenWhenAdded = 0;
  };
  controller->RegisterNodeType("Stage", &StageNode::Create);
  ASSERT_TRUE(Scene(root, "MakeScene{ Stage{ name = 's', Box{}, Box{} } }"));
  // The cast is unchecked; it holds because 's' is declared through the type registered as Stage
  // above.
  auto stage = std::static_pointer_cast<StageNode>(Find("s"));
  ASSERT_TRUE(stage);
  EXPECT_TRUE(stage->parentWhenRead);
  EXPECT_EQ(stage->childrenWhenRead, 0u);
  EXPECT_EQ(stage->childrenWhenAdded, 2u);
}

TEST_F(SceneControllerTest, StylesSupplyKeysAndChildrenToTheNodesAfterThemInOneParent) {
  ASSERT_TRUE(Scene(root,
                    "local style = { alpha = 0.5, Box{ name = 'badge' } }\n"
                    "SetDefaultStyle{ layer = 7 }\n"
                    "MakeScene{\n"
                    "  Box{ name = 'plain' },\n"
                    "  SetStyle(style),\n"
                    "  Box{ name = 'a', Box{ name = 'inner' } },\n"
                    "  Box{ name = 'b', alpha = 0.25 },\n"
                    "  Group{ Box{ name = 'grouped' } },\n"
                    "  ClearStyle(),\n"
                    "  Box{ name = 'after' },\n"
                    "}\n"));
  // A style fills in keys the node leaves out, so 'a' gets alpha 0.5 while 'b' keeps its own 0.25.
  // It reaches neither deeper levels ('inner') nor the contents of a Group ('grouped'), and
  // ClearStyle ends it before 'after'.
  const struct {
    const char* name;
    float alpha;
    bool badge;
  } cases[] = {{"plain", 1, false}, {"a", 0.5f, true},     {"b", 0.25f, true},
               {"inner", 1, false}, {"grouped", 1, false}, {"after", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = Find(c.name);
    ASSERT_TRUE(node);
    EXPECT_FLOAT_EQ(node->GetAlpha(), c.alpha);
    // The default style is never consulted through a description.
    EXPECT_EQ(node->GetLayer(), 0.0f);
    // Looking at the last child is enough because style children are appended behind the node's
    // own; for 'a' the order is inner, badge.
    const bool hasBadge = !node->GetChildren().empty() && node->GetChildren().back()->GetName() == "badge";
    EXPECT_EQ(hasBadge, c.badge);
  }
  // The style's children come after the node's own.
  EXPECT_EQ(Find("a")->GetChildren().front()->GetName(), "inner");
}

// --- saving and rebuilding -------------------------------------------------

TEST_F(SceneControllerTest, SavedTreeRebuildsAnEqualTree) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ w = 640, h = 480,\n"
                    "  Box{ name = 'panel', x = kCenter, y = 40, w = 300, h = 200, layer = 2, alpha = 0.5,\n"
                    "    Box{ name = 'icon', x = kMax - 20, y = 8, rotation = 0.25, scale = {2, 3}, hflip = true },\n"
                    "    Box{ name = 'hidden', visible = false, source = {1, 2, 30, 40}, tint = {1, 0, 0} },\n"
                    "  },\n"
                    "  Box{ name = 'tail', renderself = false, blend = 200 },\n"
                    "}\n"));
  Publish("root", *root);
  ASSERT_EQ(Run(L(), "saved = scene.SaveNodeToString(root.FindNodeByName('panel'))"), "");
  // The panel is centred in the 640 wide root, so its saved x is (640 - 300) / 2 = 170.
  const std::string saved = Global(L(), "saved");
  // Layout modes are not saved: positions are the resolved ones.
  EXPECT_NE(saved.find("x=170"), std::string::npos) << saved;
  // The icon is placed from the panel's far edge: 300 - 20 = 280.
  EXPECT_NE(saved.find("x=280"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("xmode"), std::string::npos) << saved;
  // Lua accepts a semicolon between table entries, which is why the saved text can be pasted into
  // MakeScene{ } as it stands.
  EXPECT_EQ(saved.back(), ';');

  // The new parent is given no size, so the copy can match only if the saved positions are plain
  // numbers that need no anchoring.
  auto copy = std::make_shared<BoxNode>();
  ASSERT_TRUE(Scene(copy, "MakeScene{ " + saved + " }"));
  ASSERT_EQ(copy->GetChildren().size(), 1u);
  const auto rebuilt = copy->GetChildren().front();
  // These arguments give the same text as the Lua call with its optional arguments left out: whole
  // depth, one line, default decimals.
  EXPECT_EQ(controller->SaveNode(*rebuilt, -1, false, -1).CStr(), saved);
  EXPECT_EQ(controller->SaveNode(*rebuilt, -1, true, 2), controller->SaveNode(*Find("panel"), -1, true, 2));
  auto icon = std::static_pointer_cast<BoxNode>(rebuilt->FindChildByName("icon"));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->GetScale(), TVec2(2, 3));
  EXPECT_FALSE(rebuilt->FindChildByName("hidden")->IsVisible());
}

// Compares matrices and not the saved rotation and scale, because different pairs can describe one
// transform: scale (-2, -2) without a turn equals scale (2, 2) turned by half a circle. A save may
// therefore choose another pair as long as the matrix comes back.
TEST_F(SceneControllerTest, SavedTurnsAndScalesRebuildTheSameTransform) {
  constexpr float kPi = 3.14159265f;
  const float angles[] = {0.0f, 0.3f,  kPi / 2,     -kPi / 2, kPi,
                          2.5f, -2.0f, 3 * kPi / 2, 7.0f,     1e-4f};
  // Mirrored axes and a scale of 0 are the hard cases: a zero scale flattens one axis, so the
  // angle has to be recovered from what the other axis still shows.
  const TVec2 scales[] = {{1, 1},   {2, 2},     {2, 0.5f}, {-1, 1}, {1, -3},
                          {-2, -2}, {0.25f, 4}, {0, 1},    {1, 0}};
  for (const float angle : angles) {
    for (const TVec2& scale : scales) {
      SCOPED_TRACE(testing::Message()
                   << "rotation " << angle << ", scale " << scale.x << ", " << scale.y);
      auto box = std::make_shared<BoxNode>();
      box->SetMatrix(12, -7, scale.x, scale.y, angle);
      const TString text = controller->SaveNode(*box, 0, false, -1);
      auto copy = std::make_shared<BoxNode>();
      ASSERT_TRUE(Scene(copy, std::string("MakeScene{ ") + text.CStr() + " }"));
      ASSERT_EQ(copy->GetChildren().size(), 1u);
      const auto rebuilt = std::static_pointer_cast<BoxNode>(copy->GetChildren().front());
      const auto& before = box->GetDrawSpec()->transform.m;
      const auto& after = rebuilt->GetDrawSpec()->transform.m;
      for (const auto& [row, column] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}, {3, 0}, {3, 1}}) {
        // The tolerance leaves room for the text form, which writes six decimals by default, and
        // for float trigonometry.
        EXPECT_NEAR(after[row][column], before[row][column], 1e-4)
            << "m" << row << column << " of " << text.CStr();
      }
    }
  }
}

TEST_F(SceneControllerTest, SavedStringsReadBackUnchangedAndRunNoCode) {
  // The last two names would end a quoted string or a long bracket early and call a function that
  // sets the global 'injected', were they written into the saved text without escaping.
  const std::string names[] = {
      "plain",
      "quote \" and 'single'",
      "]] ]=] [[ long brackets",
      "line\nbreak\r\ttab \\ backslash",
      "\", pwned = (function() injected = true end)(), x = \"",
      "]]..(function() injected = true end)()..[[",
  };
  auto box = std::make_shared<BoxNode>();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    box->SetName(name);
    const TString text = controller->SaveNode(*box, 0, false, -1);
    // A fresh parent for each name keeps the child count at 1; the box being saved is reused and
    // only renamed.
    auto copy = std::make_shared<BoxNode>();
    ASSERT_TRUE(Scene(copy, std::string("MakeScene{ ") + text.CStr() + " }"));
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    EXPECT_EQ(copy->GetChildren().front()->GetName(), name);
    // Nothing resets this global between names, so once set it would also fail the names that
    // follow.
    EXPECT_EQ(Global(L(), "injected"), "nil");
  }
}

TEST_F(SceneControllerTest, SaveNodeToStringArgumentsAndDepth) {
  ASSERT_TRUE(Scene(root, "MakeScene{ Box{ name = 'a', x = 2.25, Box{ name = 'b' } } }"));
  Publish("a", *Find("a"));
  // After the node come depth, multi-line layout and decimals. Depth 0 leaves out the children,
  // and 2.25 becomes 2.250000 by default, 2 with no decimals and 2.25 with two. Arguments of the
  // wrong type count as left out: 'x' for the depth saves the children too, and 1 for the layout
  // flag still gives one line.
  const struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"scene.SaveNodeToString(a, 0)", "Box{x=2.250000,name=\"a\",};"},
      {"scene.SaveNodeToString(a, 0, false, 0)", "Box{x=2,name=\"a\",};"},
      {"scene.SaveNodeToString(a, 'x', 1, 2)", "Box{x=2.25,name=\"a\",Box{name=\"b\",},};"},
      {"scene.SaveNodeToString(a, 0, true, 2)", "Box{\n\tx=2.25,\n\tname=\"a\",\n};\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(Run(L(), std::string("saved = ") + c.call), "");
    EXPECT_EQ(Global(L(), "saved"), c.expected);
  }
  EXPECT_NE(Run(L(), "scene.SaveNodeToString({})").find("bad argument #1 to `SaveNodeToString' (Object is not a 'VSceneNode'.)"), std::string::npos);
}

// --- draw traversal order by layer ------------------------------------------

TEST_F(SceneControllerTest, DrawTraversalFollowsLayersWithNegativeLayersBehindTheParent) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ name = 'root',\n"
                    "  Box{ name = 'front', layer = 2 },\n"
                    "  Box{ name = 'parent', layer = 1,\n"
                    "    Box{ name = 'over', layer = 0 },\n"
                    "    Box{ name = 'under', layer = -1 },\n"
                    "    Box{ name = 'deepest', layer = -5 },\n"
                    "  },\n"
                    "  Box{ name = 'front2', layer = 2 },\n"
                    "  Box{ name = 'back', layer = -3, visible = false, Box{ name = 'skipped' } },\n"
                    "}\n"));
  std::vector<std::string> log;
  struct Logger : VSceneSpider {
    std::vector<std::string>* log;
    // The cast relies on the tree being declared with Box alone. The nodes keep the address of the
    // local log, so they must not be drawn after the test returns.
    bool Visit(const std::shared_ptr<VSceneNode>& node) override {
      std::static_pointer_cast<BoxNode>(node)->drawLog = log;
      return true;
    }
  } logger;
  logger.log = &log;
  // The walk covers descendants, so the root gets its log separately.
  root->drawLog = &log;
  root->ForEachDescendant(logger);
  root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
  // Negative layers come before their parent, lowest first: deepest (-5), under (-1), parent, over
  // (0). Equal layers keep declaration order, so front precedes front2. The invisible 'back' is
  // absent together with its child.
  EXPECT_EQ(log, (std::vector<std::string>{"root", "deepest", "under", "parent", "over", "front", "front2"}));
  // A layer set from Lua re-sorts on the next pass: until then the children
  // stand in the order drawn last, which is what GetChildren answers (as
  // the script reference says).
  Publish("root", *root);
  const char* const kOrder =
      "local names = {}\n"
      "for i, child in ipairs(root.GetChildren()) do table.insert(names, child.GetName()) end\n"
      "order = table.concat(names, ' ')";
  ASSERT_EQ(Run(L(), "root.FindNodeByName('front').SetLayer(-9)"), "");
  ASSERT_EQ(Run(L(), kOrder), "");
  EXPECT_EQ(Global(L(), "order"), "back parent front front2");
  // Nodes append to the log, so the first pass has to be cleared before the second is compared.
  log.clear();
  root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
  // With layer -9, 'front' is now drawn even before the root, its parent.
  EXPECT_EQ(log, (std::vector<std::string>{"front", "root", "deepest", "under", "parent", "over", "front2"}));
  ASSERT_EQ(Run(L(), kOrder), "");
  // The draw pass has sorted the children by layer: -9, -3, 1, 2.
  EXPECT_EQ(Global(L(), "order"), "front back parent front2");
}

// --- scene files, kept-alive nodes and the package ---------------------------

TEST_F(SceneControllerTest, NodesMadeOrDetachedFromLuaLiveUntilTheNextTick) {
  ASSERT_TRUE(Scene(root, "MakeScene{ Box{ name = 'child' } }"));
  Publish("root", *root);
  // The script covers both ways a node ends up without a parent: made by CreateNode and never
  // added, or taken out by SafeRemoveNode. An unknown type name answers nil and raises no error.
  ASSERT_EQ(Run(L(),
                "made = scene.CreateNode('Box', { x = 5, Box{ name = 'inner' } })\n"
                "gone = root.FindNodeByName('child')\n"
                "scene.SafeRemoveNode(gone)\n"
                "unknown = scene.CreateNode('NoSuchType')"),
            "");
  EXPECT_EQ(Run(L(), "assert(made.GetParent() == nil and made.GetPosition().x == 5)\n"
                     "assert(made.GetChildren()[1].GetName() == 'inner')\n"
                     "assert(gone.Exists() and gone.GetParent() == nil and unknown == nil)"),
            "");
  EXPECT_EQ(root->GetChildren().size(), 0u);
  // Declared nodes, the made one and its child: the detached one is among them.
  EXPECT_EQ(controller->KeptAliveCount(), 3u);
  Tick();
  EXPECT_EQ(controller->KeptAliveCount(), 0u);
  // Exists may still be called on a proxy whose node is gone and answers false; other calls, such
  // as GetName below, raise an error.
  EXPECT_EQ(Run(L(), "assert(not made.Exists() and not gone.Exists())"), "");
  EXPECT_NE(Run(L(), "made.GetName()").find("LuaMapper Error"), std::string::npos);
}

TEST_F(SceneControllerTest, DeclaredNodesAndTheirLaterChildrenReachTheControllersServices) {
  auto context = std::make_shared<VSceneContext>();
  controller->SetSceneContext(context);
  ASSERT_TRUE(Scene(root, "MakeScene{ Box{ name = 'outer', Box{ name = 'inner' } } }"));
  const auto outer = Find("outer");
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->GetSceneContext(), context);
  EXPECT_EQ(outer->FindChildByName("inner")->GetSceneContext(), context);
  EXPECT_EQ(root->GetSceneContext(), nullptr);  // made by the test, not by the controller

  auto later = std::make_shared<BoxNode>();
  // A node made outside the controller gets the services through its parent, and loses them again
  // when it is removed.
  outer->AddChild(later);
  EXPECT_EQ(later->GetSceneContext(), context);
  outer->RemoveChild(later);
  EXPECT_EQ(later->GetSceneContext(), nullptr);
  // The services are gone: nodes see none rather than a dangling one.
  controller->SetSceneContext(nullptr);
  // This gives up the test's own reference as well. The outer node must then see null, which shows
  // that it does not hold on to a context the controller has dropped.
  context.reset();
  EXPECT_EQ(outer->GetSceneContext(), nullptr);
}

TEST_F(SceneControllerTest, PackageConstantsAndDeclarationGlobals) {
  EXPECT_EQ(Run(L(), "assert(scene.LIGHT_TYPE.kDirectional == 0 and scene.LIGHT_TYPE.kPointSource == 1"
                     " and scene.LIGHT_TYPE.kSpotLight == 2)\n"
                     "assert(type(Box) == 'function' and type(SceneNode) == 'function')\n"
                     "assert(type(Window2D) == 'function' and type(Group) == 'function')"),
            "");
  // The plain 2-D node is the base of the 2-D kinds, not a declarable type.
  EXPECT_EQ(Run(L(), "assert(Node2D == nil)"), "");
  // The name is looked up by the type's Create function; the one reached through V2DNode is known
  // under the plain node's name.
  EXPECT_EQ(controller->GetTypeName(base::TypeToken::Of(&V2DNode::Create)), "SceneNode");
  // A declaration made at the top level creates nothing; running its closure
  // there is refused.
  EXPECT_EQ(Run(L(), "pending = Box{ x = 10 }"), "");
  EXPECT_NE(Run(L(), "pending()").find("Attempt to call a Node DC Hook outside of a node declaration"),
            std::string::npos);
  EXPECT_EQ(controller->KeptAliveCount(), 0u);
}

// --- bad input -------------------------------------------------------------

TEST_F(SceneControllerTest, BadDeclarationsAreReportedAndTheirSiblingsStillDeclared) {
  // Failing entries are skipped one by one, so 'last' is still reached after calls without a
  // table, an unknown hook and a raised error. Values of the wrong type do not refuse a node:
  // 'typed' is made and the fields checked below keep their defaults.
  ASSERT_TRUE(Scene(root,
                    "MakeScene{\n"
                    "  Box{ name = 'first' },\n"
                    "  Box(),\n"
                    "  Box 'text',\n"
                    "  function() scene.DoDCHook({}, 'NoSuchHook') end,\n"
                    "  function() error('boom') end,\n"
                    "  Box{ name = 'typed', x = 'abc', layer = {}, visible = 5, alpha = 'x', scale = 'big',\n"
                    "       tint = 7, source = true, center = 'c', blend = {}, w = {}, rotation = {} },\n"
                    "  SceneNode{ name = 'plain', Box{ name = 'refused' } },\n"
                    "  Box{ name = 'last' },\n"
                    "}\n"));
  for (const char* name : {"first", "typed", "last"}) EXPECT_TRUE(Find(name)) << name;
  EXPECT_EQ(root->GetChildren().size(), 3u);  // a plain node is accepted by no 2-D parent
  auto typed = Find("typed");
  EXPECT_EQ(typed->GetPosition(), TVec2(0, 0));
  EXPECT_EQ(typed->GetScale(), TVec2(1, 1));
  EXPECT_TRUE(typed->IsVisible());
  EXPECT_FLOAT_EQ(typed->GetAlpha(), 1.0f);
  EXPECT_NE(LogText().find("Invalid DCHook function. Function 'NoSuchHook' Not Found. Ignoring..."),
            std::string::npos);

  // At the top level of a file the error reaches the caller.
  EXPECT_FALSE(Scene(root, "MakeScene{ NoSuchType{} }"));
  EXPECT_FALSE(controller->MakeSceneFromFile(root, "scenes/missing.lua"));
  EXPECT_FALSE(controller->MakeSceneFromFile(nullptr, "scenes/missing.lua"));
  // Failed scenes must clean up as successful ones do: the declaration global is gone and no
  // current parent is left for later declarations to attach to.
  EXPECT_EQ(Global(L(), "MakeScene"), "nil");
  EXPECT_EQ(controller->CurrentParent(), nullptr);
  EXPECT_NE(Run(L(), "scene.Group(5)").find("bad argument #1 to `Group' (bad argument to 'Group'. Expected 'table'.)"), std::string::npos);
}

TEST_F(SceneControllerTest, SelfContainingDeclarationsEndInsteadOfRecursing) {
  // A table met again while it is still being declared adds nothing. Box(loop) makes one node and
  // skips both entries that lead back to it; followed, the two would double the nodes at each
  // level. The self reference under a named key and the style that contains itself must end as
  // well.
  ASSERT_TRUE(Scene(root,
                    "local loop = { name = 'loop' }\n"
                    "loop[1] = Box(loop); loop[2] = Box(loop)\n"
                    "local cyclic = { name = 'cyclic' }; cyclic.parent = cyclic\n"
                    "local style = {}; style[1] = Box(style)\n"
                    "MakeScene{ Box(loop), Box(cyclic), SetStyle(style), Box{ name = 'styled' } }\n"));
  auto loop = Find("loop");
  ASSERT_TRUE(loop);
  EXPECT_TRUE(loop->GetChildren().empty());
  EXPECT_TRUE(Find("cyclic"));
  EXPECT_TRUE(Find("styled"));
  // A deep but finite nesting is declared whole.
  ASSERT_TRUE(Scene(root,
                    "local t = { name = 'deep' }\n"
                    "for i = 1, 400 do t = { Box(t) } end\n"
                    "MakeScene(t)\n"));
  auto deep = Find("deep");
  ASSERT_TRUE(deep);
  // The loop wraps the named table 400 times and the outermost table describes the root itself, so
  // 'deep' ends up exactly 400 levels below it.
  EXPECT_EQ(deep->GetDepth() - root->GetDepth(), 400);
  EXPECT_EQ(controller->CurrentParent(), nullptr);
}

// A node that notes the stack left as its description is read.
class StackProbe : public V2DNode {
 public:
  static VSceneNode* Create() { return new StackProbe(); }
  // A description is read before the node's children are declared, so the readings run from the
  // outermost node to the innermost.
  void ReadDescription(const VLuaTable& table) override {
    V2DNode::ReadDescription(table);
    left.push_back(host::os::StackLeft());
  }
  // Shared by all probes, because Create has no instance to hand results to; it must be cleared
  // before a measurement.
  static inline std::vector<size_t> left;
};

// Declarations nest as deep as the tree may go: a chain of 250 declared in
// one table is built whole, by RunTable, by Init and in a scene file.
TEST_F(SceneControllerTest, DeclarationsNestAsDeepAsTheTreeMayGo) {
  Publish("gRoot", *root);
  // Chain wraps a leaf in the given number of boxes numbered from the inside out, so the top of
  // Chain('run', 250) is named 'run250'. It returns a closure, and no node exists until that is
  // run.
  ASSERT_EQ(Run(L(), "function Chain(name, levels) local d = Box{ name = name .. 'leaf' } "
                     "for i = 1, levels do d = Box{ name = name .. i, d } end return d end"),
            "");
  ASSERT_EQ(Run(L(), "scene.RunTable(gRoot, { Chain('run', 250) })"), "");
  ASSERT_EQ(Run(L(), "gRoot.Init{ Chain('init', 250) }"), "");
  ASSERT_TRUE(Scene(root, "MakeScene{ Chain('file', 250) }"));
  for (const char* name : {"run", "init", "file"}) {
    SCOPED_TRACE(name);
    auto top = Find(std::string(name) + "250");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetSubtreeHeight(), 250);
    EXPECT_TRUE(Find(std::string(name) + "leaf"));
  }
  EXPECT_EQ(controller->CurrentParent(), nullptr);

  // A level of declarations takes no more of the stack than the controller
  // counts for it (a new Lua thread every few hundred levels included).
  StackProbe::left.clear();
  controller->RegisterNodeType("Probe", &StackProbe::Create);
  ASSERT_EQ(
      Run(L(),
          "local d = Probe{} for i = 1, 400 do d = Probe{ d } end scene.RunTable(gRoot, { d })"),
      "");
  // One innermost probe and 400 around it.
  ASSERT_EQ(StackProbe::left.size(), 401u);
  size_t most = 0;
  // Neighbouring readings are one level apart, so their difference is the stack that level used.
  // The sizes are unsigned: a reading larger than the one before it would wrap to a huge number
  // and fail the check below.
  for (size_t i = 1; i < StackProbe::left.size(); ++i)
    most = std::max(most, StackProbe::left[i - 1] - StackProbe::left[i]);
  // The costliest level counts, not the average, since the controller's figure has to hold for any
  // level.
  EXPECT_LE(most, VSceneController::DeclarationLevelBytes());
}

TEST_F(SceneControllerTest, NodesRemovedOrMovedFromTheirOwnCallbacksStayValid) {
  ASSERT_TRUE(Scene(root, "MakeScene{ Box{ name = 'a', Box{ name = 'a1' } }, Box{ name = 'b' }, Box{ name = 'c' } }"));
  Publish("root", *root);
  // At 'a' the callback detaches that node and then empties the root in the middle of the walk.
  // The later calls must cope with this: the lookup of 'b' no longer finds it, and 'a1' still has
  // its parent 'a', which itself has none.
  ASSERT_EQ(Run(L(),
                "visited = {}\n"
                "root.ForEachChild(function(n)\n"
                "  table.insert(visited, n.GetName())\n"
                "  if n.GetName() == 'a' then kept = n; scene.SafeRemoveNode(n); root.RemoveAllChildren() end\n"
                "  if n.GetName() == 'b' then root.FindNodeByName('b') end\n"
                "  if n.GetName() == 'a1' then n.GetParent().GetParent() end\n"
                "end)\n"
                "seen = table.concat(visited, ',')"),
            "");
  // The root's children come first and the next level after them, and nodes detached during the
  // walk are still visited.
  EXPECT_EQ(Global(L(), "seen"), "a,b,c,a1");
  EXPECT_TRUE(root->GetChildren().empty());
  Tick();
  // The removed node was released with the tick; its proxy refuses calls.
  EXPECT_NE(Run(L(), "kept.GetName()").find("LuaMapper Error"), std::string::npos);
}

}  // namespace
