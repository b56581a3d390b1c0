/*
 * Fills a cross-promotion window from an XML list and opens the web pages it names. The
 * constructor makes the window current in the services and registers two Lua functions, which find
 * it again through the Lua state. SetupXSell has ReadList parse the file into a plain List, then
 * writes texts to the named children, stores the links and disables what the list does not fill.
 * LaunchGameLink later picks from the stored links, so it depends on SetupXSell having run. Init
 * must come before SetupXSell, as it sets the file name and the positioning mode.
 */
#include "core/windows/kinds/xsell_window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/script/window_style.h"
#include "core/platform/xml/xml_located_document.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/window_host.h"
#include "core/windows/window_kinds.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "host/os/url.h"
#include "lua/lua.h"

namespace {

// The cross-promotion window the Lua functions act on.
TXSellWindow* CurrentOf(lua_State* state) {
  // Goes from the state to its script, the script's manager and the manager's services. A break
  // anywhere in that chain gives null, and the Lua functions then do nothing.
  auto* script = dynamic_cast<TWindowScript*>(TScript::FromState(state));
  if (script == nullptr) return nullptr;
  auto* services = dynamic_cast<TWindowKindServices*>(script->GetManager().GetServices());
  return services != nullptr ? services->crossPromotion : nullptr;
}

int LuaSetupXSell(lua_State* state) {
  if (TXSellWindow* window = CurrentOf(state)) window->SetupXSell();
  return 0;
}

int LuaLaunchGameLink(lua_State* state) {
  if (TXSellWindow* window = CurrentOf(state)) window->LaunchGameLink(LuaToInt(state, 1));
  return 0;
}

}  // namespace

TXSellWindow::TXSellWindow(TWindowManager& manager) : TWindow(manager) {
  // A newer window simply takes the place of an older one here; the Lua functions look the window
  // up at each call, so they follow the change.
  if (TWindowKindServices* services = TWindowKindServices::Of(*this)) services->crossPromotion = this;
  if (TWindowScript* script = manager.GetScript()) {
    lua_State* state = script->GetState();
    LuaSetGlobalFunction(state, "SetupXSell", LuaSetupXSell);
    LuaSetGlobalFunction(state, "LaunchGameLink", LuaLaunchGameLink);
  }
}

TXSellWindow::~TXSellWindow() {
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  // Cleared only while it still points here: an older window destroyed after a newer one was made
  // must not unregister the newer one.
  if (services != nullptr && services->crossPromotion == this) services->crossPromotion = nullptr;
}

std::unique_ptr<TWindow> TXSellWindow::Create(TWindowManager& manager) {
  return std::make_unique<TXSellWindow>(manager);
}

void TXSellWindow::Init(TWindowStyle& style) {
  mConfig = style.GetString("config", "xsell/xsell.xml");
  mAutoExpand = style.GetBool("autoexpand", false);
}

void TXSellWindow::Disable(const TString& name) {
  // Only the enabled bit is cleared. A name without a child is passed over, so callers may name
  // windows that a layout lacks.
  if (TWindow* window = FindChild(name, -1)) window->SetFlags(window->GetFlags() & ~static_cast<uint32_t>(kWindowEnabled));
}

TXSellWindow::List TXSellWindow::ReadList(const TString& file) {
  List list;
  TXmlLocatedDocument document;
  ContentErrorList report(ContentErrorList::Order::kByPlace, ContentErrorList::Errors::kEachNamed);
  const auto addFault = [&](TXmlPosition at, const TString& reason) {
    report.Add({file, at.line, at.column, reason});
  };
  const auto addWarning = [&](TXmlPosition at, const TString& reason) {
    report.Add({file, at.line, at.column, reason, ContentSeverity::kWarning});
  };
  const bool loaded = document.LoadFile(file.CStr(), kMaxListBytes);
  if (!loaded) {
    addFault({}, "the cross-promotion list cannot be opened; it shows no games");
    return list;
  }
  // Faults the document collected join the same report, and reading goes on with the elements it
  // does have.
  document.AddFaultsTo(report, file);
  // The list is the document's "xsell" element.
  const TXmlNode* entries = document.Document().FindChild("xsell");
  if (entries == nullptr) {
    addFault({}, "no <xsell> element: the list shows no games");
    return list;
  }
  // Tells an empty list from one that could not be read; SetupXSell disables "gamesite" only for a
  // list that was found.
  list.found = true;
  for (size_t i = 0; i < entries->GetChildCount(); ++i) {
    const TXmlNode* entry = entries->GetChild(i);
    if (!TXmlLocatedDocument::IsElement(entry)) continue;
    const TXmlPosition at = document.PositionOf(entry);
    const TString& kind = entry->GetName();
    if (kind == "gameinfo") {
      // This bound also keeps SetupXSell inside mGameLinks, which it indexes by the game's place
      // in the list.
      if (list.games.size() >= static_cast<size_t>(kGameCount)) {
        addFault(at,
                 TString::Format("more than %d games: this <gameinfo> is left out", kGameCount));
        continue;
      }
      Game game{entry->GetAttribute("description"), entry->GetAttribute("linktext"), entry->GetAttribute("link")};
      // A game with a refused link is reported but kept, so its text still shows and later games
      // keep their numbers. The game is not in the list yet, hence size() + 1: the first game is
      // reported as 1.
      if (!IsOpenableLink(game.link))
        addFault(at, TString::Format(
                         "game %d's link '%s' is not an http or https address; it is not opened",
                         static_cast<int>(list.games.size() + 1), game.link.CStr()));
      list.games.push_back(std::move(game));
    } else if (kind == "sitelink") {
      // The first one counts, as the list has always been read.
      if (list.hasSiteLink) {
        addWarning(at, "a second <sitelink> is left out: the first one counts");
        continue;
      }
      list.hasSiteLink = true;
      list.siteLink = entry->GetAttribute("link");
      if (!IsOpenableLink(list.siteLink))
        addFault(at, TString::Format(
                         "the site link '%s' is not an http or https address; it is not opened",
                         list.siteLink.CStr()));
    } else if (kind == "centertext") {
      if (list.centerText) {
        addWarning(at, "a second <centertext> is left out: the first one counts");
        continue;
      }
      list.centerText = {entry->GetAttribute("text1"), entry->GetAttribute("text2")};
    } else {
      addFault(at, TString::Format("<%s> is not part of a cross-promotion list; it is left out",
                                   kind.CStr()));
    }
  }
  return list;
}

void TXSellWindow::SetupXSell() {
  const List list = ReadList(mConfig);
  int count = 0;
  // Games are numbered from 1 in file order, and that number ties together the text window, the
  // anchor id and the stored link: game 2 uses "descrip2", "xsellbutton2" and mGameLinks[1].
  for (const Game& game : list.games) {
    ++count;
    TString label = game.description;
    if (!game.linkText.IsEmpty()) {
      label += TString(" <u><font color=\"003cff\"><a id='") + TString::Format("xsellbutton%d", count) + "'>" +
               game.linkText + "</a></font></u>";
    }
    TWindow* text = FindChild(TString::Format("descrip%d", count), -1);
    if (IWindowText* target = text != nullptr ? text->AsText() : nullptr) target->SetLabel(label);
    // Stored even when the text window is absent, so LaunchGameLink does not depend on the layout.
    mGameLinks[static_cast<size_t>(count - 1)] = game.link;
  }
  if (list.hasSiteLink) mSiteLink = list.siteLink;
  if (const auto& texts = list.centerText) {
    for (int n = 1; n <= 2; ++n) {
      TWindow* text = FindChild(TString::Format("centertext%d", n), -1);
      if (IWindowText* target = text != nullptr ? text->AsText() : nullptr)
        target->SetLabel((*texts)[static_cast<size_t>(n - 1)]);
    }
  }
  if (list.found && !list.hasSiteLink) Disable("gamesite");
  // Disables the numbers without a game, going one past kGameCount: three games disable 4 to 8,
  // and a full list of seven still disables 8.
  for (int n = count + 1; n <= kGameCount + 1; ++n) {
    Disable(TString::Format("descrip%d", n));
    Disable(TString::Format("xsellbutton%d", n));
  }
  std::vector<TString> centred;
  for (int n = 1; n <= kGameCount; ++n) centred.push_back(TString::Format("xsellbutton%d", n));
  for (const char* name : {"sitelogo", "lumenvalelogo", "gamesite"}) centred.emplace_back(name);
  for (const TString& name : centred) {
    TWindow* window = FindChild(name, -1);
    if (window == nullptr) continue;
    TRect rect = window->GetRect();
    // With autoexpand the position is worked out from screen rectangles: a window at screen x 300
    // in a parent at 200 gives left 100.
    if (mAutoExpand && window->GetParent() != nullptr) {
      window->GetScreenRect(rect);
      TRect parent;
      window->GetParent()->GetScreenRect(parent);
      rect = TRect(rect.left - parent.left, rect.top - parent.top, rect.right - parent.left, rect.bottom - parent.top);
    }
    // Moves the window by half its size, so that its former top left corner becomes its centre:
    // left 100 with width 40 becomes 80.
    window->MoveTo(rect.left - rect.Width() / 2, rect.top - rect.Height() / 2);
  }
}

// ReadList and LaunchGameLink share this check, so the links reported while reading are the ones
// refused on opening.
bool TXSellWindow::IsOpenableLink(const TString& address) {
  return host::os::IsWebAddress(std::string_view(address.CStr(), address.Length()));
}

// The number comes from a script, so it is range-checked before it becomes an index: 7 reads
// mGameLinks[6], and 8 or -1 returns without a log line.
void TXSellWindow::LaunchGameLink(int n) {
  TString address;
  if (n == 0) {
    address = mSiteLink;
  } else if (n >= 1 && n <= kGameCount) {
    address = mGameLinks[static_cast<size_t>(n - 1)];
  } else {
    return;
  }
  // Checked again here because ReadList reports unsuitable links but still hands them on.
  if (!IsOpenableLink(address)) {
    Log("TXSellWindow: not opening '%s': not an http or https address", address.CStr());
    return;
  }
  GetManager().GetHost().OpenURL(address);
}
