/*
 * Smoke test: a test context builds, and 440 Hz converts to MIDI note 69.
 */
#include "common/TestContext.h"
#include "model/SoundLocation.h"
#include "model/Pitch.h"

TEST (Smoke, Builds)
{
    TestContext ctx;
    EXPECT_EQ (frequencyToMidi (440.0f), 69.0f);
}
