#pragma once
// The UI elements of the engine layer, in one include.

#include "callbacks.h"
#include "canvas.h"
#include "controls.h"
#include "draw_list.h"
#include "event_system.h"
#include "graphics.h"
#include "pointer.h"
#include "pointer_collider.h"
#include "rect_transform.h"
#include "scroll_rect.h"
