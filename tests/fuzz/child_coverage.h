// Coverage of forked children for libFuzzer targets: a child's edge counters
// live in its own copy of memory, so the child copies them into a shared area
// as it exits and the fuzzer folds them into its own counters afterwards.
#pragma once

// Sets up the shared area and makes every scripted child hand its counters
// back at its exit. False when the program has no counters to share.
bool ShareChildCoverage();

// Before a child runs: forget what the last child handed back.
void ForgetChildCoverage();

// After the child has ended: count in what it reached.
void CountInChildCoverage();
