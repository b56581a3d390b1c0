/*
 * Keeps a set of radio buttons and, when one is chosen, turns the others off. The set compares
 * owners rather than addresses, so entries keep their order after a button is gone, and adding a
 * button twice keeps one entry.
 */
#include "framework/widgets/controls/radio_button_group.h"

#include <vector>

#include "framework/widgets/controls/sprite_button.h"

std::shared_ptr<VRadioButtonGroup> VRadioButtonGroup::Create() {
  return std::make_shared<VRadioButtonGroup>();
}

void VRadioButtonGroup::AddButton(const std::shared_ptr<VSpriteButton>& button) {
  if (button && button->GetType() == ButtonType::kRadio) mButtons.insert(button);
}

void VRadioButtonGroup::RemoveButton(const std::shared_ptr<VSpriteButton>& button) {
  mButtons.erase(button);
}

bool VRadioButtonGroup::Contains(const std::shared_ptr<VSpriteButton>& button) const {
  return mButtons.count(button) != 0;
}

void VRadioButtonGroup::SetToggledButton(const std::shared_ptr<VSpriteButton>& button) {
  // Taken first: a member's state change may run scripts that change the
  // group.
  std::vector<std::shared_ptr<VSpriteButton>> others;
  // The chosen button is left as it is; passing null turns every living member off.
  for (const std::weak_ptr<VSpriteButton>& member : mButtons) {
    std::shared_ptr<VSpriteButton> other = member.lock();
    if (other && other != button) others.push_back(std::move(other));
  }
  for (const std::shared_ptr<VSpriteButton>& other : others) other->SetToggled(false);
}
