#pragma once

#include <memory>
#include <set>

class VSpriteButton;

// Ties radio buttons together so that at most one of them is on: turning
// one on turns every other member off. Each member holds its group; the
// group holds its members weakly, so it lives while one of them does, and
// the entry of a button that is gone is skipped.
class VRadioButtonGroup : public std::enable_shared_from_this<VRadioButtonGroup> {
 public:
  static std::shared_ptr<VRadioButtonGroup> Create();

  const char* GetClassName() const { return "VRadioButtonGroup"; }

  // Adds a radio button (other kinds are not members).
  void AddButton(const std::shared_ptr<VSpriteButton>& button);
  void RemoveButton(const std::shared_ptr<VSpriteButton>& button);
  // Turns every other member that still exists off.
  void SetToggledButton(const std::shared_ptr<VSpriteButton>& button);
  bool Contains(const std::shared_ptr<VSpriteButton>& button) const;

 private:
  std::set<std::weak_ptr<VSpriteButton>, std::owner_less<std::weak_ptr<VSpriteButton>>> mButtons;
};
