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

// What was registered while the catalogue was installed: the methods filled
// in, by object, with the parameters a typed one reads and the entry of the
// documentation in force; the class of each object; the documentation
// given, for method tables and for globals.
class ReferenceCatalog : public VLuaMethodCatalog {
 public:
  struct Method {
    std::string parameters;  // "(integer, string)"; "" for a method that reads the stack itself
    const VLuaDoc* doc = nullptr;
  };
  struct GlobalDocs {
    lua_State* state;
    std::string table;
    VLuaDocs docs;
  };

  ReferenceCatalog() : mBefore(Install(this)) {}
  ~ReferenceCatalog() override { Install(mBefore); }

  void OnMethod(uint32_t ownerId, const char* name, const std::string& parameters,
                const VLuaDoc* doc) override {
    mMethods[{ownerId, name}] = Method{parameters, doc};
    if (doc != nullptr) mUsedDocs.insert(doc);
    if (ownerId != 0 && mClasses.count(ownerId) == 0)
      if (ILuaMappable* object = ILuaMappable::FindById(ownerId)) mClasses[ownerId] = DemangledName(typeid(*object).name());
  }
  void OnDocs(lua_State* L, const char* table, VLuaDocs docs) override {
    if (table == nullptr)
      mMethodDocs[docs.data()] = docs;
    else
      mGlobalDocs.push_back({L, table, docs});
  }

  // The method `name` of an object (0: a function of no object), or null.
  const Method* MethodOf(uint32_t ownerId, const std::string& name) const {
    const auto found = mMethods.find({ownerId, name});
    return found == mMethods.end() ? nullptr : &found->second;
  }
  const std::map<uint32_t, std::string>& Classes() const { return mClasses; }
  // The methods filled in for an object, by name.
  std::map<std::string, Method> MethodsOf(uint32_t ownerId) const {
    std::map<std::string, Method> methods;
    for (auto it = mMethods.lower_bound({ownerId, ""});
         it != mMethods.end() && it->first.first == ownerId; ++it)
      methods[it->first.second] = it->second;
    return methods;
  }
  // The entries of method documentation that no method found.
  std::vector<std::string> UnusedMethodDocs() const {
    std::vector<std::string> unused;
    for (const auto& [data, docs] : mMethodDocs)
      for (const VLuaDoc& doc : docs)
        if (mUsedDocs.count(&doc) == 0) unused.push_back(doc.name);
    return unused;
  }
  const std::vector<GlobalDocs>& GlobalDocsGiven() const { return mGlobalDocs; }

 private:
  VLuaMethodCatalog* mBefore;
  std::map<std::pair<uint32_t, std::string>, Method> mMethods;
  std::map<uint32_t, std::string> mClasses;
  std::map<const VLuaDoc*, VLuaDocs> mMethodDocs;
  std::set<const VLuaDoc*> mUsedDocs;
  std::vector<GlobalDocs> mGlobalDocs;
};

// Run in the game's main state once its first screen shows: declares a
// node of every type into a window of its own over that screen (a 3-D one into a 3-D
// window when a 2-D window refuses it, a scene window into the layer itself), makes one of each object the scripts
// make for themselves (a thread, a zone, its point and connection), then
// lists, one line each,
//   <kind> TAB <label> TAB <object id> TAB <field> TAB <Lua type of the field>
// for the global functions and tables that the language does not give, the
// packages (globals that are engine objects) and the node types; the other
// objects the scripts met are listed by the test from the catalogue.
constexpr const char* kSweep = R"lua(
local lines = {}
local function add(kind, label, id, field, value)
  table.insert(lines, kind .. "\t" .. label .. "\t" .. id .. "\t" .. field .. "\t" .. type(value))
end
-- A function of the game's own scripts (not the engine's).
local function gamesOwn(f)
  local source = debug.getinfo(f, "S").source
  return string.find(source, "^@?scripts/") ~= nil or string.find(source, "^@?scenes/") ~= nil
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
                                        type(member) == "number" or type(member) == "table") then
          add("table", name, 0, field, member)
        end
      end
    end
  end
end
-- Objects a script makes (their methods reach the catalogue as they are
-- handed over).
made = { NewThread(), zone.CreateZone("Zone"), zone.CreatePoint("ZonePoint"),
         zone.CreateConnection("ZonePointConnection") }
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
  if not node then
    -- A scene window stands in a layer, not in another window.
    scene.DoLuaString(scene.GetTopModal(), typeName .. "{ name = '" .. name .. "' }()")
    node = scene.GetNode(layerName, name)
  end
  if node then listObject("node", typeName, node) else add("missing", typeName, 0, "", nil) end
end
return table.concat(lines, "\n")
)lua";

struct ReferenceField {
  std::string name;
  std::string luaType;
  std::string parameters;  // what a typed method reads, else ""
  const VLuaDoc* doc = nullptr;
  bool operator<(const ReferenceField& other) const { return name < other.name; }
  // Two registrations with the same documentation are one entry.
  bool operator==(const ReferenceField& other) const {
    const auto text = [](const VLuaDoc* d) {
      return d ? std::make_pair(std::string(d->signature), std::string(d->summary))
               : std::make_pair(std::string(), std::string());
    };
    return name == other.name && luaType == other.luaType && parameters == other.parameters &&
           text(doc) == text(other.doc);
  }
};

std::string ReferenceEntry(const ReferenceField& field) {
  if (field.doc == nullptr) return "- `" + field.name + "`\n";
  return "- `" + field.name + field.doc->signature + "` — " + field.doc->summary + "\n";
}

std::string ReferenceSection(const std::string& title, const std::set<ReferenceField>& fields) {
  std::string text = "### " + title + "\n\n";
  for (const ReferenceField& field : fields) text += ReferenceEntry(field);
  return text + "\n";
}

// The parameter types a documented signature names, as a typed method's
// parameter list reads: "(x: integer, [y: string]) -> ..." gives
// "(integer, string)".
std::string DocumentedTypes(const std::string& signature) {
  const size_t end = signature.find(") -> ");
  if (signature.empty() || signature[0] != '(' || end == std::string::npos) return "";
  std::string types = "(";
  int depth = 0;
  std::string parameter;
  const auto take = [&] {
    const size_t colon = parameter.rfind(": ");
    if (colon != std::string::npos) {
      std::string type = parameter.substr(colon + 2);
      while (!type.empty() && type.back() == ']') type.pop_back();
      types += (types.size() > 1 ? ", " : "") + type;
    }
    parameter.clear();
  };
  for (size_t i = 1; i < end; ++i) {
    const char c = signature[i];
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      take();
    } else if (c != ' ' || !parameter.empty()) {
      parameter += c;
    }
  }
  take();
  return types + ")";
}

// What is wrong with the documentation of an entry, or "".
std::string DocumentationFault(const std::string& where, const ReferenceField& field) {
  if (field.doc == nullptr) return where + ": no documentation beside its registration";
  const std::string signature = field.doc->signature;
  if (std::string(field.doc->summary).empty()) return where + ": no line of what it does";
  if (field.luaType != "function") {
    if (signature.rfind(": ", 0) != 0)
      return where + ": a field's entry is \": <type>\", not \"" + signature + "\"";
    return "";
  }
  if (signature.empty() || signature[0] != '(' || signature.find(") -> ") == std::string::npos)
    return where + ": the signature is not \"(parameters) -> results\": \"" + signature + "\"";
  if (!field.parameters.empty() && DocumentedTypes(signature) != field.parameters)
    return where + ": it reads " + field.parameters + " but its entry says " +
           DocumentedTypes(signature);
  return "";
}

class ScriptReferenceTest : public RunningGameTest {
 protected:
  ScriptReferenceTest() : RunningGameTest("script-reference") {}
};

TEST_F(ScriptReferenceTest, TheReferenceIsWhatTheBindingsRegister) {
  ReferenceCatalog catalog;
  std::string swept;
  std::vector<std::string> nodeTypes;
  lua_State* mainState = nullptr;
  std::string printed;
  {
    printed = PlaySteps(
        {{[](TPlatformImpl& impl) { return impl.DisplaySystem() != nullptr && VSceneEditor::Current() != nullptr; },
          [&](TPlatformImpl&) {
            const VSceneController* controller = RunningController();
            lua_State* L = MainState();
            ASSERT_NE(L, nullptr);
            mainState = L;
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

  // The documentation of the main state's globals, by table ("" for the
  // global functions) and name.
  std::map<std::pair<std::string, std::string>, const VLuaDoc*> globalDocs;
  for (const ReferenceCatalog::GlobalDocs& given : catalog.GlobalDocsGiven())
    if (given.state == mainState || given.state == nullptr)
      for (const VLuaDoc& doc : given.docs) globalDocs[{given.table, doc.name}] = &doc;
  const auto globalDoc = [&globalDocs](const std::string& table,
                                       const std::string& name) -> const VLuaDoc* {
    const auto found = globalDocs.find({table, name});
    return found == globalDocs.end() ? nullptr : found->second;
  };

  std::set<ReferenceField> functions;
  std::map<std::string, std::set<ReferenceField>> packages, tables, nodes;
  std::set<uint32_t> listed;
  std::vector<std::string> missing;
  std::set<std::pair<std::string, std::string>> sweptGlobals;
  std::vector<std::string> faults;
  std::istringstream lines(swept);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) parts.push_back(cell);
    ASSERT_EQ(parts.size(), 5u) << line;
    const uint32_t id = static_cast<uint32_t>(std::stoul(parts[2]));
    ReferenceField field{parts[3], parts[4], "", nullptr};
    if (const ReferenceCatalog::Method* method = catalog.MethodOf(id, parts[3])) {
      field.parameters = method->parameters;
      field.doc = method->doc;
    }
    if (parts[0] == "function") {
      field.parameters.clear();
      field.doc = globalDoc("", parts[1]);
      sweptGlobals.insert({"", parts[1]});
      faults.push_back(DocumentationFault(parts[1], field));
      functions.insert(field);
    }
    if (parts[0] == "table") {
      if (const VLuaDoc* doc = globalDoc(parts[1], parts[3])) field.doc = doc;
      sweptGlobals.insert({parts[1], parts[3]});
      faults.push_back(DocumentationFault(parts[1] + "." + parts[3], field));
      tables[parts[1]].insert(field);
    }
    if (parts[0] == "package") {
      faults.push_back(DocumentationFault(parts[1] + "." + parts[3], field));
      packages[parts[1]].insert(field);
    }
    if (parts[0] == "node") {
      faults.push_back(DocumentationFault(parts[1] + "." + parts[3], field));
      nodes[parts[1]].insert(field);
    }
    if (parts[0] == "missing") missing.push_back(parts[1]);
    if (id != 0) listed.insert(id);
  }
  for (const auto& [key, doc] : globalDocs)
    if (sweptGlobals.count(key) == 0)
      faults.push_back((key.first.empty() ? "" : key.first + ".") + key.second +
                       ": documented, but the game's scripts have no such global");
  for (const std::string& name : catalog.UnusedMethodDocs())
    faults.push_back(name + ": documented beside a registration that adds no method of that name");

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
      "The functions, packages and objects that the engine gives a game's scripts, as its "
      "bindings\n"
      "register them, each with what it takes, what it gives back and what it does. Generated:\n"
      "`ENGINE_UPDATE_SCRIPT_REFERENCE=1 ctest -R ScriptReference` in `build-test` writes this "
      "file\n"
      "anew, and `make test` fails while it is not current or while an entry has no documentation\n"
      "(each binding keeps its entries beside its registration). What a game folder holds and how "
      "a\n"
      "script calls the engine: [making-a-game.md](making-a-game.md).\n\n"
      "Methods are called with a dot, not a colon: `hadex.StartTimer(1000, f)`, "
      "`node.SetPosition(10, 20)`.\n"
      "An entry reads `Name(parameter: type, ...) -> results`, then what it does. `[parameter: "
      "type]`\n"
      "may be left out; `nothing` is no result; `nil` is one nil. The types: `integer` (a number, "
      "or a\n"
      "string that reads as one, cut toward zero and kept within 32 bits), `number`, `boolean` "
      "(nil and\n"
      "false are false, anything else true), `string` (a number is taken as its text), `point` "
      "(a table\n"
      "whose elements 1 and 2 are x and y, `{10, 20}`: its keys `x` and `y` are not read, so\n"
      "`{x = 10, y = 20}` reads as 0, 0; a point that is answered has `x` and `y`, and a node's "
      "position\n"
      "has elements 1 and 2 as well), `colour` (`{r, g, b, a}` "
      "with\n"
      "channels from 0 to 1, or `{r = ..., g = ..., b = ..., a = ...}`), `table`, `function`, "
      "`node` (a\n"
      "scene node's object) and `value` (anything). A method whose parameters are typed reads what "
      "it\n"
      "is given as the type says, without complaint; the others say in their line what they "
      "refuse.\n"
      "An argument a method refuses stops the script with an error naming the method, as the\n"
      "language's own libraries do. A field that is no function reads `Name: type`.\n\n";
  reference += "## Global functions\n\n";
  for (const ReferenceField& field : functions) reference += ReferenceEntry(field);
  reference += "\n## Packages\n\nGlobals that are engine objects.\n\n";
  for (const auto& [name, fields] : packages) reference += ReferenceSection(name, fields);
  reference += "## Tables\n\nGlobal tables of functions and constants that the engine or its scripts define.\n\n";
  for (const auto& [name, fields] : tables) reference += ReferenceSection(name, fields);
  reference += "## Node types\n\nScene nodes are declared by their type's name (`SpriteText{ name = \"title\", ... }`).\n\n";
  if (!missing.empty()) {
    reference += "Types that a scene file cannot declare on their own (the engine makes them, or they need a\n"
                 "parent of their own kind):";
    for (const std::string& type : missing) reference += " `" + type + "`";
    reference +=
        ".\nSuch a declaration, like any whose node cannot be made, is dropped with its children, "
        "and\nnothing is said; a `Sprite` without an image groups other nodes.\n\n";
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
    for (const auto& [name, method] : catalog.MethodsOf(id)) {
      // A field beside the methods (a name) is documented as one.
      const bool isField =
          method.doc != nullptr && std::string(method.doc->signature).rfind(": ", 0) == 0;
      const ReferenceField field{name, isField ? "field" : "function", method.parameters,
                                 method.doc};
      if (others[className].insert(field).second)
        faults.push_back(DocumentationFault(className + "." + name, field));
    }
  }
  reference +=
      "## Other objects\n\nObjects that packages, nodes and global functions hand to the scripts, "
      "by "
      "the engine's name\nof their class: a thread of `NewThread` is a `VScript` (`t.Start(f)`); "
      "`zone` hands out zones, their\npoints and connections.\n\n";
  for (const auto& [className, fields] : others) reference += ReferenceSection(className, fields);

  const char* update = std::getenv("ENGINE_UPDATE_SCRIPT_REFERENCE");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(kReferenceFile, std::ios::binary | std::ios::trunc) << reference;
  }
  EXPECT_TRUE(test_support::ReadWholeFile(kReferenceFile) == reference)
      << "docs/script-reference.md is not what the bindings register: run this test with "
         "ENGINE_UPDATE_SCRIPT_REFERENCE=1 to write it anew, and look at the difference";
  std::set<std::string> reported;
  std::string report;
  for (const std::string& fault : faults)
    if (!fault.empty() && reported.insert(fault).second) report += "\n  " + fault;
  EXPECT_TRUE(report.empty())
      << "entries of the script reference whose documentation is missing or wrong "
         "(each is kept beside its binding's registration, as a VLuaDoc):"
      << report;
}

// What a game's scripts are given and nothing besides: the sound package
// has its fifteen methods (none that lists a pool's sounds or sets the mute
// directly), and the main state has no global that opens a dialog of the
// engine's own windows (a game asks its questions with scene layers).
TEST_F(ScriptReferenceTest, TheSoundPackageHasItsFifteenMethodsAndTheMainStateNoDialogGlobal) {
  std::string soundMethods, dialogGlobal;
  const std::string printed = PlaySteps(
      {{[](TPlatformImpl& impl) { return impl.DisplaySystem() != nullptr && VSceneEditor::Current() != nullptr; },
        [&](TPlatformImpl&) {
          soundMethods = AskTheGame(
              "local names = {} for name in pairs(rawget(sound, '__methods')) do "
              "table.insert(names, name) end table.sort(names) return table.concat(names, ' ')");
          dialogGlobal = AskTheGame("return type(EngineDialog)");
          AskTheGame("platform.Exit(0)");
        }}},
      "packages", nullptr, "splashtime=0", std::string(ENGINE_SOURCE_DIR) + "/examples/smallest");
  EXPECT_EQ(soundMethods,
            "FadeMusic GetMusicLevel GetSoundLevel IsSoundMuted IsSoundPlaying PlayMusic "
            "PlayMusicWithFollowingTrack PlaySFX PlayVO PurgeSounds PurgeVOQueue SetMusicLevel "
            "SetSoundLevel StopSFX ToggleSoundMute")
      << printed;
  EXPECT_EQ(dialogGlobal, "nil");
}

}  // namespace
