// The Lua methods of slide lists, after the UI sprite's, with the plain
// fields "spacing", "numvisible" and "horizontal" as they were when the
// table was built. The animate flags are Lua truth values.
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/slide_list.h"

namespace {

// For the script reference.
constexpr VLuaDoc kSlideListDocs[] = {
    {"spacing", ": number", "The distance between two slots, in pixels, when the list was made."},
    {"numvisible", ": integer", "How many slots the list shows, when it was made."},
    {"horizontal", ": boolean", "Whether the list runs across (else down), when it was made."},
    {"RepositionSprites", "() -> nothing",
     "Lays the items out again (after items were added or removed)."},
    {"ScrollBack", "(animate: boolean) -> nothing", "Moves back one item, sliding with animate."},
    {"ScrollForward", "(animate: boolean) -> nothing",
     "Moves forward one item, sliding with animate."},
    {"ScrollToStart", "(animate: boolean) -> nothing", "Moves to the first item."},
    {"ScrollToEnd", "(animate: boolean) -> nothing", "Moves to the last page of items."},
    {"ScrollToIndex", "(index: integer, animate: boolean) -> nothing",
     "Moves the item of that index (from 0) to the first slot."},
    {"ScrollToChild", "(name: string, animate: boolean) -> nothing",
     "Moves the item of that name to the first slot."},
    {"CanScrollBack", "() -> boolean", "Whether there are items before the first slot."},
    {"CanScrollForward", "() -> boolean", "Whether there are items after the last slot."},
    {"GetTopIndex", "() -> integer", "The index of the item in the first slot, from 0."},
    {"GetNumActive", "() -> integer", "How many items the list holds."},
};

}  // namespace

// The closures added here hold a plain pointer to the list and do not own it, so the script's
// calls need the list alive.
void VSlideList::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  // The result is kept in a named local because an unnamed one would be destroyed at the end of
  // this statement, before the fields and methods below are added.
  const auto docs = methods.Document(kSlideListDocs);
  lua_State* L = methods.GetState();
  methods.AddNumber("spacing", mSpacing);
  methods.AddNumber("numvisible", mVisible);
  // This field is written with plain Lua calls rather than an Add method, so its name is passed to
  // NoteField separately. The raw set pops the key and the value, which leaves the stack as it
  // was.
  methods.NoteField("horizontal");
  lua_pushstring(L, "horizontal");
  lua_pushboolean(L, mHorizontal ? 1 : 0);
  lua_rawset(L, methods.GetTableIndex());

  methods.AddRaw("RepositionSprites", [this](lua_State*) {
    RepositionSprites();
    return 0;
  });
  // Registers one method that takes only the animate flag. The inner closure copies the object and
  // member pointers because it outlives this helper, while the table is used only during the
  // registration and can be captured by reference.
  const auto step = [&methods](const char* name, void (VSlideList::*member)(bool),
                               VSlideList* self) {
    // A missing flag reads as false, so ScrollBack() jumps without sliding. In Lua only nil and
    // false are untrue, so ScrollBack(0) slides.
    methods.AddRaw(name, [self, member](lua_State* S) {
      (self->*member)(lua_toboolean(S, 1) != 0);
      return 0;
    });
  };
  step("ScrollBack", &VSlideList::ScrollBack, this);
  step("ScrollForward", &VSlideList::ScrollForward, this);
  step("ScrollToStart", &VSlideList::ScrollToStart, this);
  step("ScrollToEnd", &VSlideList::ScrollToEnd, this);
  methods.AddRaw("ScrollToIndex", [this](lua_State* S) {
    ScrollToIndex(lua_binding::ReadInt(S, 1), lua_toboolean(S, 2) != 0);
    return 0;
  });
  // The text returned by ReadText is a temporary that lives until the end of the whole call
  // expression, so the pointer from CStr holds for the duration of ScrollToChild and no longer.
  methods.AddRaw("ScrollToChild", [this](lua_State* S) {
    ScrollToChild(lua_binding::ReadText(S, 1).CStr(), lua_toboolean(S, 2) != 0);
    return 0;
  });
  methods.AddRaw("CanScrollBack", [this](lua_State* S) {
    lua_pushboolean(S, CanScrollBack() ? 1 : 0);
    return 1;
  });
  methods.AddRaw("CanScrollForward", [this](lua_State* S) {
    lua_pushboolean(S, CanScrollForward() ? 1 : 0);
    return 1;
  });
  // The returned 1 tells Lua how many pushed values are results; with 0 the script would get
  // nothing.
  methods.AddRaw("GetTopIndex", [this](lua_State* S) {
    lua_pushnumber(S, GetTopIndex());
    return 1;
  });
  methods.AddRaw("GetNumActive", [this](lua_State* S) {
    lua_pushnumber(S, GetNumActive());
    return 1;
  });
}
