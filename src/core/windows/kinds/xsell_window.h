#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/windows/window.h"

// The cross-promotion window: a dialog holds one, with text windows, buttons
// and images of agreed names below it ("descrip1".."descrip7",
// "xsellbutton1".., "centertext1", "centertext2", "sitelogo", "gamesite"...).
// The Lua function SetupXSell fills them from the XML list named by
// "config" ("xsell/xsell.xml"); LaunchGameLink(n) opens game n's web page
// (0: the site's). Both act on the newest cross-promotion window.
class TXSellWindow : public TWindow {
  DECLARE_KIND_MADE_BY(TXSellWindow, TWindow, Create)

  static constexpr int kGameCount = 7;
  // List files larger than this are refused unread (and named).
  static constexpr size_t kMaxListBytes = size_t{1} << 20;

  explicit TXSellWindow(TWindowManager& manager);
  ~TXSellWindow() override;

  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  // Only "config" and "autoexpand": the window is laid out by InitFit.
  void Init(TWindowStyle& style) override;

  // What a cross-promotion list holds, in file order.
  struct Game {
    TString description;
    TString linkText;
    TString link;
  };
  struct List {
    bool found = false;  // the file has an "xsell" element
    std::vector<Game> games;  // at most kGameCount
    bool hasSiteLink = false;
    TString siteLink;
    std::optional<std::array<TString, 2>> centerText;  // the first "centertext"
  };
  // Reads a list file, saying what is wrong with it (see SetupXSell).
  static List ReadList(const TString& file);

  // Reads the list and fills, disables and centres the named children.
  // What is wrong with the list (it cannot be opened, its structure, no
  // "xsell" element, too many games, unknown elements, links that will not
  // open) is said with the file, line and column, each error on standard
  // error too; the entries that can be read are shown.
  void SetupXSell();
  // Opens game link n (1..7) or the site link (0); only http and https
  // addresses are opened, others are refused with a log line.
  void LaunchGameLink(int n);

  // True for the addresses LaunchGameLink opens: web addresses as the host
  // checks them before opening (http and https, no control characters).
  static bool IsOpenableLink(const TString& address);

  const TString& GetGameLink(int n) const { return mGameLinks[static_cast<size_t>(n - 1)]; }
  const TString& GetSiteLink() const { return mSiteLink; }

 private:
  void Disable(const TString& name);

  std::array<TString, kGameCount> mGameLinks;
  TString mSiteLink;
  TString mConfig = "xsell/xsell.xml";
  bool mAutoExpand = false;
};
