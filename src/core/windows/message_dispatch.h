#pragma once

#include <memory>

class TMessage;
class TWindow;

// Sends the message up the tree from the window: each window is offered it
// until one handles it. At a modal window the remembered focus window is
// offered it too; after that it goes to the window script. A message that
// reaches the root of a tree without a modal window is dropped.
void DispatchMessage(TWindow* window, std::unique_ptr<TMessage> message);
