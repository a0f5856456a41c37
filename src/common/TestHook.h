#pragma once

// Test hook, inert unless the environment variable VARNEL_TEST_PAUSE_AT is
// set. The crash tests run varnel-cli as a child and need it to stop at one
// named step of a multi-step operation, so that they can kill it there or cut
// its database connection: when the variable names this step, the process
// prints "VARNEL_TEST_PAUSED <step>" on its standard output and waits until a
// line (or the end) arrives on its standard input, then goes on.
void TestPausePoint(const char* step);
