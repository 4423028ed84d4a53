/*
 * Launches a one-scene engine and finds its object after one frame.
 */
#include <gtest/gtest.h>
#include "platform/engine.h"
TEST(EngineSmoke, Builds) { Engine e; e.RegisterScene("a", [](Engine& en){ en.CreateObject("x"); }); e.Launch(); e.RunFrame(); EXPECT_NE(e.Find("x"), nullptr); }
