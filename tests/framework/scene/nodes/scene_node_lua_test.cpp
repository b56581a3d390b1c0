/*
 * Exercises the methods that scene nodes offer to Lua: searching and walking the tree, changing
 * it, 2-D properties, listeners and effects, and the error texts for bad arguments. Each test
 * starts from a small tree declared in Lua and published as a global, runs script snippets against
 * it, and checks the answer either in the script itself through assert or from C++ on the same
 * nodes. An empty string from Run means that the script finished without an error, so a failed Lua
 * assert shows up as text in the comparison.
 */
#include <gtest/gtest.h>

#include "../scene_controller_fixture.h"
#include "framework/scene/effects/controller_effect_declarations.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/nodes/scene_walk_stack.h"

namespace {

// A tree declared from Lua with its root published as the global "root":
//   root - a - a1 - a11
//        |    - a2
//        - b
class SceneNodeLuaTest : public SceneControllerTest {
 protected:
  void SetUp() override {
    SceneControllerTest::SetUp();
    // The second child is named '5' so that a search by number can be tried. The assertion comes
    // before root is dereferenced below.
    ASSERT_TRUE(Scene(root,
                      "MakeScene{ name = 'root',\n"
                      "  Box{ name = 'a', Box{ name = 'a1', Box{ name = 'a11' } }, Box{ name = 'a2' } },\n"
                      "  Box{ name = '5' },\n"
                      "}"));
    Publish("root", *root);
  }

  // Runs Lua that leaves its answer in the global "out"; answers its text.
  std::string Out(const std::string& text) {
    // The answer is reset first, so a snippet that sets nothing reads as "nil" and not as the
    // answer of the snippet before. Errors come back with a prefix, which keeps them apart from
    // real answers.
    const std::string error = Run(L(), "out = nil\n" + text);
    return error.empty() ? Global(L(), "out") : "error: " + error;
  }
};

TEST_F(SceneNodeLuaTest, SearchesAndWalks) {
  // The two depth arguments count differently. In FindNodeByName 0 means the node itself, so
  // 'a11', three levels down, is out of reach at 2. In ForEachChild 0 means the direct children.
  // The walk goes level by level, giving a, 5, a1, a2, a11. A callback that returns false ends it
  // and makes the result false, while returning nothing or raising an error lets it go on.
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"out = root.FindNodeByName('root', 0).GetName()", "root"},
      {"out = root.FindNodeByName('a', 0)", "nil"},
      {"out = root.FindNodeByName('a11', 2)", "nil"},
      {"out = root.FindNodeByName('a11').GetName()", "a11"},
      {"out = root.FindNodeByName(5).GetName()", "5"},
      {"out = root.FindNodeByName('a11').FindParentByName('a').GetName()", "a"},
      {"out = root.FindNodeByName('a1').FindParentByName('a11')", "nil"},
      {"out = root.FindNodeByName('a').GetParent().GetName()", "root"},
      {"out = root.GetParent()", "nil"},
      {"out = table.getn(root.FindNodeByName('a11').GetChildren())", "0"},
      {"local names = {}\n"
       "local all = root.ForEachChild(function(n) table.insert(names, n.GetName()) end)\n"
       "out = table.concat(names, ',') .. ' ' .. tostring(all)",
       "a,5,a1,a2,a11 true"},
      {"local names = {}\n"
       "local all = root.ForEachChild(function(n) table.insert(names, n.GetName()); return n.GetName() ~= 'a1' end)\n"
       "out = table.concat(names, ',') .. ' ' .. tostring(all)",
       "a,5,a1 false"},
      {"local names = {}\n"
       "root.ForEachChild(function(n) table.insert(names, n.GetName()); error('ignored') end, 0)\n"
       "out = table.concat(names, ',')",
       "a,5"},
      {"local r = root.FindNodeByName('a').GetLocalRect(); out = r.x2 .. ',' .. r.w", "0,0"},
      {"out = root.GetClassType() .. ' ' .. root.GetLuaType()", "BoxNode SceneNode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Out(c.code), c.expected);
  }
}

TEST_F(SceneNodeLuaTest, ArgumentErrorsNameTheMethod) {
  // The messages are matched letter for letter, including their spelling, so a changed text in the
  // bindings has to be changed here as well.
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"root.FindNodeByName({})", "bad argument #1 to `FindNodeByName' ('FindNodeByName'. Expected 'string' [,'number'].)"},
      {"root.ForEachChild(5)", "bad argument #1 to `ForEachChild' (Expected 'function')"},
      {"root.Init('x')", "bad argument #1 to `Init' (bad argument. expected 'table'.)"},
      // Called through pcall or under another name, the method still names itself.
      {"local ok, e = pcall(root.Init) error(e)", "bad argument #1 to `Init' (bad argument. expected 'table'.)"},
      {"local f = root.AddInputListener f(5)",
       "bad argument #1 to `AddInputListener' (expected 'funciton'.)"},
      {"root.SetPosition(10)", "Bad arguments to 'SetPosition'. expected 'number','number' or 'table'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Looks for the message anywhere in the error, as other text may surround it. A snippet that
    // raises no error gives an empty string and fails here too.
    EXPECT_NE(Run(L(), c.code).find(c.message), std::string::npos);
  }
}

TEST_F(SceneNodeLuaTest, TreeChangesAndFlags) {
  // Arguments that are not nodes are ignored by AddChild without an error, and RemoveChild answers
  // false for anything but a direct child, so a1, a grandchild of root, stays. SetVisible(nil)
  // counts as false. Init on a node that is already in use renames it and adds the declared child
  // to those it has.
  EXPECT_EQ(Run(L(),
                "local a, b = root.FindNodeByName('a'), root.FindNodeByName('5')\n"
                "root.AddChild(nil); root.AddChild({}); root.AddChild(5)\n"
                "assert(root.RemoveChild(nil) == false and root.RemoveChild(a.FindNodeByName('a1')) == false)\n"
                "a.AddChild(root)  -- a node never becomes its own descendant\n"
                "assert(root.GetParent() == nil)\n"
                "assert(root.RemoveChild(b) == true and b.GetParent() == nil)\n"
                "a.AddChild(b); assert(b.GetParent() == a)\n"
                "b.SetRendering(true); b.SetVisible(nil)\n"
                "assert(not b.IsVisible())\n"
                "root.Init{ name = 'renamed', Box{ name = 'added' } }\n"
                "assert(root.GetName() == 'renamed' and root.FindNodeByName('added', 1))\n"
                "a.RemoveAllChildren(); assert(table.getn(a.GetChildren()) == 0)\n"),
            "");
  EXPECT_EQ(Find("added")->GetParent(), root);
  // The two are 'a' and 'added': the node '5' was moved under 'a' and removed there, and Init
  // replaced nothing.
  EXPECT_EQ(root->GetChildren().size(), 2u);
}

// A script nesting nodes ever deeper, by hand or by declarations, hears
// where the tree stops growing: the attachment that would go too deep is an
// error at its place, and the tree keeps what it had.
TEST_F(SceneNodeLuaTest, ATreeTooDeepIsAnErrorOfTheAttachment) {
  // The limit is asked for, not written down, because it depends on the stack that the walk has.
  const int deepest = scene_walk::DeepestLevel();
  const std::string tooDeep = "the node is not attached, its scene tree would be " + std::to_string(deepest + 1) +
                              " levels deep, deeper than the stack can walk (" + std::to_string(deepest) +
                              " levels)";
  // The node advances only after a successful attachment, so at the error levels equals the limit
  // and the global deepest is the last node that fitted. The bound of 100000 merely ends the loop
  // if no error comes; out would then stay nil and the comparison fail.
  EXPECT_EQ(Out("local node, levels = root, 0\n"
                "for i = 1, 100000 do\n"
                "  local child = scene.CreateNode('Box')\n"
                "  local ok, why = pcall(node.AddChild, child)\n"
                "  if not ok then out = levels .. ' ' .. why break end\n"
                "  node, levels = child, levels + 1\n"
                "end\n"
                "deepest = node\n"),
            std::to_string(deepest) + " AddChild: " + tooDeep);
  // A declaration's error goes nowhere where it runs: this one is named.
  testing::internal::CaptureStderr();
  // Unlike AddChild, a declaration does not raise the error to its caller: the snippet finishes,
  // out stays nil, and the message goes to stderr.
  EXPECT_EQ(Out("deepest.Init{ Box{ name = 'below' } }"), "nil");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "(unknown file): Box: " + tooDeep + "\n");
  // The refused child left no trace, and the deepest node still hangs on its parent.
  EXPECT_EQ(Out("out = table.getn(deepest.GetChildren()) .. ' ' .. deepest.GetParent().GetLuaType()"),
            "0 SceneNode");
}

TEST_F(SceneNodeLuaTest, TwoDimensionalMethodsRoundTrip) {
  // Number strings are accepted as coordinates. A position table is read by index, so { x = 3, y =
  // 4 } sets 0, while the table from GetPosition carries both forms and can be passed straight
  // back. SetScale with one number leaves y at 0. SetTint with -1 reaches down to the grandchild
  // a11 and, given three components, keeps the alpha of 0.5 set before on the node.
  EXPECT_EQ(Run(L(),
                "local n = root.FindNodeByName('a')\n"
                "n.SetPosition('10', '20'); local p = n.GetPosition(); assert(p.x == 10 and p[2] == 20)\n"
                "n.SetPosition(n.GetPosition()); assert(n.GetPosition().y == 20)\n"
                "n.SetPosition({ x = 3, y = 4 }); assert(n.GetPosition().x == 0)\n"
                "n.SetScale(2); assert(n.GetScale().x == 2 and n.GetScale().y == 0)\n"
                "n.SetAlpha(0.5); n.SetTint({1, 0, 0}, -1)\n"
                "local t = n.FindNodeByName('a11').GetTint(); assert(t.r == 1 and t.g == 0 and t.a == 1)\n"
                "assert(n.GetTint().a == 0.5)\n"
                "n.SetFlip(true); local h, v = n.GetFlip(); assert(h and not v)\n"
                "n.SetBlendMode(-1); n.SetLayer(3); assert(n.GetLayer() == 3)\n"
                "n.SetRegPosition(true, 4, 5); assert(n.GetRegPosition().y == 5)\n"),
            "");
  EXPECT_EQ(Find("a")->DrawSpec().blend, VDrawSpec::kInheritBlend);
}

TEST_F(SceneNodeLuaTest, MethodsKeptPastTheirNodeAreRefused) {
  // The script keeps the method in a global but not the node. Once the parent lets go of it, the
  // kept method must not hold the node alive.
  ASSERT_EQ(Run(L(),
                "local child = root.FindNodeByName('a2')\n"
                "getName = child.GetName\n"
                "child.GetParent().RemoveChild(child)\n"),
            "");
  Tick();  // the declaration's hold on the node ends
  const std::string error = Run(L(), "getName()");
  // The call must end in a Lua error that names the method, not reach into a node that is gone.
  EXPECT_NE(error.find("LuaMapper Error: Tried to call 'GetName' on an invalid object"), std::string::npos);
}

TEST_F(SceneNodeLuaTest, ListenersAndEffects) {
  const struct {
    const char* code;
    const char* message;
  } errors[] = {
      {"root.AddInputListener(5)", "(expected 'funciton'.)"},
      {"root.AddSceneEffect('SceneFade')", "Invalid parameters to 'AddSceneEffect'."},
      {"root.AddSceneEffect(5)", "Invalid parameters to 'AddSceneEffect'."},
      {"root.AddSceneEffect({ type = 'SceneFade' })", "Effect manager is not initialized"},
  };
  // This loop has to run before the effect manager below is created: its last case expects the
  // complaint that there is none.
  for (const auto& c : errors) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(Run(L(), c.code).find(c.message), std::string::npos);
  }
  // A listener can be removed just from the node it is attached to, so root answers false and a
  // answers true. Passing nil or an unrelated table answers false without an error.
  EXPECT_EQ(Run(L(),
                "local a = root.FindNodeByName('a')\n"
                "local heard = 0\n"
                "listener = a.AddInputListener(function() heard = heard + 1 end)\n"
                "assert(root.RemoveSceneListener(listener) == false)\n"
                "assert(a.RemoveSceneListener(listener) == true)\n"
                "assert(a.RemoveSceneListener(nil) == false and a.RemoveSceneEffect({}) == false)\n"),
            "");
  EXPECT_EQ(Find("a")->ListenerCount(), 0u);
  // A listener the script holds can be attached to a further node and moved.
  EXPECT_EQ(Run(L(),
                "local a = root.FindNodeByName('a')\n"
                "moved = a.AddInputListener(function() end)\n"
                "root.AddSceneListener(moved)\n"
                "root.AddSceneListener(moved)\n"
                "assert(a.RemoveSceneListener(moved) == true)\n"),
            "");
  EXPECT_EQ(Find("a")->ListenerCount(), 0u);
  // Attached to root twice and removed from a, the listener is still found on root, so one
  // listener may sit on several nodes.
  EXPECT_EQ(Run(L(), "assert(root.RemoveSceneListener(moved) == true)"), "");

  VControllerEffectDeclarations declarations(*controller);
  // From here on AddSceneEffect finds a manager, though none is handed to the nodes. The
  // declarations are created first because the manager keeps a pointer to them, and locals are
  // destroyed in reverse order.
  VEffectManager effects(scenes.GetScript(), mTasks, &declarations);
  EXPECT_NE(Run(L(), "root.AddSceneEffect({ type = 'Nope' })").find("Unable to create scene effect of type 'Nope'"),
            std::string::npos);
  // Effects can be named by a string with a table of settings or by a table with a type field. A
  // removed effect that the script still holds can be attached again, and RemoveAllEffects then
  // takes off both effects.
  EXPECT_EQ(Run(L(),
                "local a = root.FindNodeByName('a')\n"
                "a.AddInputListener(function() end)\n"
                "local fade = a.AddSceneEffect('SceneFade', { duration = 100 })\n"
                "a.AddSceneEffect({ type = 'SceneGlow' })\n"
                "assert(fade and a.RemoveSceneEffect(fade) == true)\n"
                "a.AddSceneEffect(fade)\n"
                "a.RemoveAllEffects()\n"),
            "");
  EXPECT_EQ(Find("a")->ListenerCount(), 1u);  // the input listener stays
}

}  // namespace
