/*
 * Identifies the root spider kind by a file-local function's address.
 */
#include "framework/scene/nodes/scene_spider.h"

namespace {
// Empty because only its address is used.
void SpiderToken() {}
}  // namespace

VSceneSpider::Token VSceneSpider::GetFactory() { return reinterpret_cast<const void*>(&SpiderToken); }
