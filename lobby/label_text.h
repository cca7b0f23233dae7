#pragma once
// Label writes for views that are redrawn often (recycled list rows): unchanged texts are not
// written again, and a changed text reuses the label's own buffer.

#include <string_view>

#include "platform/ui/graphics.h"

void SetLabelText(platform::Text& label, std::string_view text);
// `value` in decimal.
void SetLabelNumber(platform::Text& label, int value);
