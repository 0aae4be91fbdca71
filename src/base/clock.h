#pragma once
// The program clock for time limits and rates.

// Seconds since program start, in whole milliseconds. Runs on the monotonic
// clock, so setting the wall clock (or a DST change) cannot stretch or cut
// a running time limit.
double Sekundenzaehler();
