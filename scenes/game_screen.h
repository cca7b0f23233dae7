#pragma once
// The game screen's interface and the popups of a game, built in code.
//
// BuildGameScreen puts under the game scene's canvas (names are stable; the game scene's
// builder finds the components by them):
//   ButtonGameMenu                      the pause-menu button (GameManager.gameMenuButton);
//                                       a click calls SceneGame.OpenGameMenu
//   ComboPanel          (ComboPanel)    GameManager.comboPanel
//   ScorePanel          (ScorePanel)    GameManager.scorepanel
//   LifeBar             (LifeBar)       GameManager.lifeBar
//   JudgementText       (JudgementText) GameManager.judgementText
//   DangerousEffect     (Animator)      GameManager.dangerusAnimation
//   SongProgress        (SongProgressBar), ReadyCue (ReadyCue): they read the game themselves
// and registers the template "DifficultyButton" (a DifficultyButton on a world object with a
// pointer collider, GameManager.difficultyButtonPrefab) with its start effect
// "DifficultyStartEffect".

#include "platform/engine.h"
#include "scenes/scenes.h"

class GameManager;

void BuildGameScreen(platform::Engine& engine, platform::Object& canvas);
// Points the game controller's display fields at the screen built under `canvas`.
void ConnectGameScreen(platform::Object& canvas, GameManager& game);
void RegisterGamePopups(PopupTemplates& popups);
