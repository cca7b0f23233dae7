#pragma once
// A picture on the board: the engine's world sprite. The hold note stretches its body and held
// part through its size (board units).

#include "platform/sprite_renderer.h"

using BoardSprite = platform::SpriteRenderer;
