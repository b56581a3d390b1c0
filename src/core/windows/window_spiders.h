#pragma once

#include <cstdint>

class TWindow;
class TWindowManager;

// A visitor over child windows (TWindow::VisitChildren).
class TWindowSpider {
 public:
  virtual ~TWindowSpider() = default;
  // False stops the walk.
  virtual bool Visit(TWindow* child) = 0;
};

// The largest right and bottom edge among the children, seeded with a size.
class TGetLargestSpider : public TWindowSpider {
 public:
  TGetLargestSpider(int32_t width, int32_t height) : mWidth(width), mHeight(height) {}
  bool Visit(TWindow* child) override;
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }

 private:
  int32_t mWidth;
  int32_t mHeight;
};

// Takes each child out of its parent and hands it to the manager for
// deletion.
class TChildrenDeleteSpider : public TWindowSpider {
 public:
  TChildrenDeleteSpider(TWindow& parent, TWindowManager& manager) : mParent(parent), mManager(manager) {}
  bool Visit(TWindow* child) override;

 private:
  TWindow& mParent;
  TWindowManager& mManager;
};

// Masks each child's flags (SetFlags(flags & mask)), and with `recursive`
// those of every descendant.
class TWindowClearFlagsSpider : public TWindowSpider {
 public:
  TWindowClearFlagsSpider(uint32_t mask, bool recursive) : mMask(mask), mRecursive(recursive) {}
  bool Visit(TWindow* child) override;

 private:
  uint32_t mMask;
  bool mRecursive;
};

// Tells every descendant, deepest first, that its modal window was popped.
class TModalPoppedSpider : public TWindowSpider {
 public:
  bool Visit(TWindow* child) override;
};
