#pragma once
// Label writes for views that are redrawn often (recycled list rows): unchanged texts are not
// written again, and a changed text reuses the label's own buffer.

#include <string_view>

#include "platform/ui/graphics.h"

void SetLabelText(platform::Text& label, std::string_view text);
// `value` in decimal.
void SetLabelNumber(platform::Text& label, int value);
// The largest font size from `largest` down to `smallest` at which `text` is expected to fit on
// one line `width` units wide. An estimate from average glyph widths (wide for CJK and Hangul),
// made without the renderer's fonts, so that headless runs lay out the same.
int FitFontSize(std::string_view text, float width, int largest, int smallest);
