// The script reference (docs/script-reference.md) is made from what the
// bindings register while the smallest game folder runs (examples/smallest,
// whose scripts add next to nothing of their own): the engine's global
// functions, every package, every node type and the other objects the
// scripts meet, with the parameters each typed method reads. The test fails
// when the file is not what the bindings register now; run it with
// ENGINE_UPDATE_SCRIPT_REFERENCE=1 to write the file anew.
#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"
#include "running_game_fixture.h"
#include "support/temp_folder.h"

namespace {

const char* const kReferenceFile = ENGINE_SOURCE_DIR "/docs/script-reference.md";

std::string DemangledName(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? readable.get() : name;
}

// The typed parameters of every method filled in while it is installed,
// by object, and the class of each object.
class ReferenceCatalog : public VLuaMethodCatalog {
 public:
  ReferenceCatalog() : mBefore(Install(this)) {}
  ~ReferenceCatalog() override { Install(mBefore); }

  void OnMethod(uint32_t ownerId, const char* name, const std::string& parameters) override {
    mParameters[{ownerId, name}] = parameters;
    if (ownerId != 0 && mClasses.count(ownerId) == 0)
      if (ILuaMappable* object = ILuaMappable::FindById(ownerId)) mClasses[ownerId] = DemangledName(typeid(*object).name());
  }

  // "(integer, string)", or "(...)" for a method that reads its arguments
  // itself; "" when nothing was filled in for it (a Lua function).
  std::string ParametersOf(uint32_t ownerId, const std::string& name) const {
    const auto found = mParameters.find({ownerId, name});
    if (found == mParameters.end()) return "";
    return found->second.empty() ? "(...)" : found->second;
  }
  const std::map<uint32_t, std::string>& Classes() const { return mClasses; }
  // The methods filled in for an object, with their parameters.
  std::set<std::pair<std::string, std::string>> MethodsOf(uint32_t ownerId) const {
    std::set<std::pair<std::string, std::string>> methods;
    for (auto it = mParameters.lower_bound({ownerId, ""}); it != mParameters.end() && it->first.first == ownerId; ++it)
      methods.insert({it->first.second, it->second.empty() ? "(...)" : it->second});
    return methods;
  }

 private:
  VLuaMethodCatalog* mBefore;
  std::map<std::pair<uint32_t, std::string>, std::string> mParameters;
  std::map<uint32_t, std::string> mClasses;
};

// Run in the game's main state once its first screen shows: declares a
// node of every type into a window of its own over that screen (a 3-D one into a 3-D
// window when a 2-D window refuses it), then lists, one line each,
//   <kind> TAB <label> TAB <object id> TAB <field> TAB <Lua type of the field>
// for the global functions and tables that the language does not give, the
// packages (globals that are engine objects) and the node types; objects
// that the sample's scenes pushed are listed by the test from the catalogue.
constexpr const char* kSweep = R"lua(
local lines = {}
local function add(kind, label, id, field, value)
  table.insert(lines, kind .. "\t" .. label .. "\t" .. id .. "\t" .. field .. "\t" .. type(value))
end
-- A function of the game's own scripts (not the engine's).
local function gamesOwn(f)
  local source = debug.getinfo(f, "S").source
  return string.find(source, "^@scripts/") ~= nil or string.find(source, "^@scenes/") ~= nil
end
local function listObject(kind, label, object)
  local methods = rawget(object, "__methods")
  for field, value in pairs(methods) do add(kind, label, rawget(object, "__id"), field, value) end
end
for name, value in pairs(globals) do
  if not languageGlobals[name] then
    if type(value) == "function" then
      if not gamesOwn(value) then add("function", name, 0, name, value) end
    elseif type(value) == "table" and rawget(value, "__id") and rawget(value, "__methods") then
      listObject("package", name, value)
    elseif type(value) == "table" and not string.find(name, "^_") and name ~= "values" then
      -- (values: the game's own value definitions)
      for field, member in pairs(value) do
        if type(field) == "string" and ((type(member) == "function" and not gamesOwn(member)) or
                                        type(member) == "number") then
          add("table", name, 0, field, member)
        end
      end
    end
  end
end
local layerName = scene.GetTopModal().GetName()
for _, typeName in ipairs(nodeTypes) do
  local name = "ref_" .. typeName
  local made = scene.DoLuaString(scene.GetTopModal(), "Window2D{ name = 'ref_window_" .. typeName .. "', " ..
      typeName .. "{ name = '" .. name .. "' } }()")
  local node = scene.GetNode(layerName, name)
  if not node then
    scene.DoLuaString(scene.GetTopModal(), "Window3D{ name = 'ref_window3_" .. typeName .. "', " ..
        typeName .. "{ name = '" .. name .. "' } }()")
    node = scene.GetNode(layerName, name)
  end
  if node then listObject("node", typeName, node) else add("missing", typeName, 0, "", nil) end
end
return table.concat(lines, "\n")
)lua";

struct ReferenceField {
  std::string name;
  std::string luaType;
  std::string parameters;
  bool operator<(const ReferenceField& other) const { return name < other.name; }
  bool operator==(const ReferenceField& other) const = default;
};

std::string ReferenceEntry(const ReferenceField& field) {
  if (field.luaType == "number") return "- `" + field.name + "` (a number)\n";
  if (field.parameters.empty()) return "- `" + field.name + "(...)`\n";
  return "- `" + field.name + field.parameters + "`\n";
}

std::string ReferenceSection(const std::string& title, const std::set<ReferenceField>& fields) {
  std::string text = "### " + title + "\n\n";
  for (const ReferenceField& field : fields) text += ReferenceEntry(field);
  return text + "\n";
}

class ScriptReferenceTest : public RunningGameTest {
 protected:
  ScriptReferenceTest() : RunningGameTest("script-reference") {}
};

TEST_F(ScriptReferenceTest, TheReferenceIsWhatTheBindingsRegister) {
  ReferenceCatalog catalog;
  std::string swept;
  std::vector<std::string> nodeTypes;
  std::string printed;
  {
    printed = PlaySteps(
        {{[](TPlatformImpl& impl) { return impl.DisplaySystem() != nullptr && VSceneEditor::Current() != nullptr; },
          [&](TPlatformImpl&) {
            const VSceneController* controller = RunningController();
            lua_State* L = MainState();
            ASSERT_NE(L, nullptr);
            nodeTypes = controller->NodeTypeNames();
            // The language's own globals, from a state of its own.
            lua_State* language = lua_open();
            luaL_openstdlibs(language);
            lua_newtable(L);
            lua_pushnil(language);
            while (lua_next(language, LUA_GLOBALSINDEX) != 0) {
              if (lua_type(language, -2) == LUA_TSTRING) {
                lua_pushstring(L, lua_tostring(language, -2));
                lua_pushboolean(L, 1);
                lua_settable(L, -3);
              }
              lua_pop(language, 1);
            }
            lua_close(language);
            lua_setglobal(L, "languageGlobals");
            lua_newtable(L);
            for (size_t i = 0; i < nodeTypes.size(); ++i) {
              lua_pushstring(L, nodeTypes[i].c_str());
              lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_setglobal(L, "nodeTypes");
            // A copy of the globals, taken before the sweep adds its own.
            constexpr const char* kGlobals =
                "globals = {} for k, v in pairs(_G) do if type(k) == 'string' then globals[k] = v end end "
                "globals.languageGlobals = nil globals.nodeTypes = nil globals.globals = nil";
            ASSERT_EQ(luaL_loadbuffer(L, kGlobals, std::strlen(kGlobals), "=globals"), 0);
            ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
            const int top = lua_gettop(L);
            ASSERT_EQ(luaL_loadbuffer(L, kSweep, std::strlen(kSweep), "=reference"), 0);
            ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
            swept = lua_tostring(L, -1);
            lua_settop(L, top);
            constexpr const char* kLeave = "platform.Exit(0)";
            ASSERT_EQ(luaL_loadbuffer(L, kLeave, std::strlen(kLeave), "=leave"), 0);
            ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
          }}},
        "reference", nullptr, "splashtime=0", std::string(ENGINE_SOURCE_DIR) + "/examples/smallest");
  }
  ASSERT_FALSE(swept.empty()) << printed;

  std::set<std::string> functions;
  std::map<std::string, std::set<ReferenceField>> packages, tables, nodes;
  std::set<uint32_t> listed;
  std::vector<std::string> missing;
  std::istringstream lines(swept);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) parts.push_back(cell);
    ASSERT_EQ(parts.size(), 5u) << line;
    const uint32_t id = static_cast<uint32_t>(std::stoul(parts[2]));
    const ReferenceField field{parts[3], parts[4], catalog.ParametersOf(id, parts[3])};
    if (parts[0] == "function") functions.insert(parts[1]);
    if (parts[0] == "package") packages[parts[1]].insert(field);
    if (parts[0] == "table") tables[parts[1]].insert(field);
    if (parts[0] == "node") nodes[parts[1]].insert(field);
    if (parts[0] == "missing") missing.push_back(parts[1]);
    if (id != 0) listed.insert(id);
  }

  // What every node type has in common is listed once.
  std::set<ReferenceField> common;
  if (!nodes.empty()) common = nodes.begin()->second;
  for (const auto& [type, fields] : nodes) {
    std::set<ReferenceField> kept;
    for (const ReferenceField& field : common)
      if (fields.count(field) != 0 && *fields.find(field) == field) kept.insert(field);
    common = kept;
  }

  std::string reference =
      "# Script reference\n\n"
      "The functions, packages and objects that the engine gives a game's scripts, as its bindings\n"
      "register them. Generated: `ENGINE_UPDATE_SCRIPT_REFERENCE=1 ctest -R ScriptReference` in\n"
      "`build-test` writes this file anew, and `make test` fails while it is not current. What a game\n"
      "folder holds and how a script calls the engine: [making-a-game.md](making-a-game.md).\n\n"
      "Methods are called with a dot, not a colon: `hadex.StartTimer(1000, f)`, `node.SetPosition(10, 20)`.\n"
      "The parameters say what a method reads: `integer` (a number, or a string that reads as one, cut\n"
      "toward zero and kept within 32 bits), `number`, `boolean` (nil and false are false, anything else\n"
      "true), `string` (a number is taken as its text) and `point` (`{x, y}` or `{x = ..., y = ...}`).\n"
      "`(...)` marks a method that reads its arguments itself (what it takes is said where the game's\n"
      "documentation or the sample uses it). An argument a method cannot use stops the script with an\n"
      "error naming the method, as the language's own libraries do.\n\n";
  reference += "## Global functions\n\n";
  for (const std::string& name : functions) reference += "- `" + name + "`\n";
  reference += "\n## Packages\n\nGlobals that are engine objects.\n\n";
  for (const auto& [name, fields] : packages) reference += ReferenceSection(name, fields);
  reference += "## Tables\n\nGlobal tables of functions and constants that the engine or its scripts define.\n\n";
  for (const auto& [name, fields] : tables) reference += ReferenceSection(name, fields);
  reference += "## Node types\n\nScene nodes are declared by their type's name (`SpriteText{ name = \"title\", ... }`).\n\n";
  if (!missing.empty()) {
    reference += "Types that a scene file cannot declare on their own (the engine makes them, or they need a\n"
                 "parent of their own kind):";
    for (const std::string& type : missing) reference += " `" + type + "`";
    reference += ".\n\n";
  }
  reference += ReferenceSection("Every node", common);
  for (const auto& [type, fields] : nodes) {
    std::set<ReferenceField> own;
    for (const ReferenceField& field : fields)
      if (common.count(field) == 0) own.insert(field);
    reference += ReferenceSection(type + " (besides every node's)", own);
  }

  // Objects the scripts meet through the packages and nodes (the layers,
  // the game's own objects): the methods the catalogue saw, by class.
  std::set<std::string> listedClasses;
  for (const auto& [id, className] : catalog.Classes())
    if (listed.count(id) != 0) listedClasses.insert(className);
  std::map<std::string, std::set<ReferenceField>> others;
  for (const auto& [id, className] : catalog.Classes()) {
    if (listedClasses.count(className) != 0) continue;
    for (const auto& [name, parameters] : catalog.MethodsOf(id)) others[className].insert({name, "function", parameters});
  }
  reference += "## Other objects\n\nObjects that packages and nodes hand to the scripts, by the engine's name of their class.\n\n";
  for (const auto& [className, fields] : others) reference += ReferenceSection(className, fields);

  const char* update = std::getenv("ENGINE_UPDATE_SCRIPT_REFERENCE");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(kReferenceFile, std::ios::binary | std::ios::trunc) << reference;
  }
  EXPECT_TRUE(test_support::ReadWholeFile(kReferenceFile) == reference)
      << "docs/script-reference.md is not what the bindings register: run this test with "
         "ENGINE_UPDATE_SCRIPT_REFERENCE=1 to write it anew, and look at the difference";
}

}  // namespace
