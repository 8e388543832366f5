// Ordered-dither thresholds (8 x 8 Bayer) in the three layouts the shaded painters read.
#pragma once
#include <cstdint>

// Row i holds each threshold of Bayer row i twice: one threshold per pair of pixels.
extern uint16_t DitherThresholdRows[8][16];
// Row i holds Bayer row i once; read 16 entries on from row y AND 7, row 7 running into row 0.
extern uint16_t DitherCompactRows[8][8];
// Differences of neighbouring thresholds of a row, the eight repeated so a run needs no wrap.
extern int32_t DitherStepRows[8][16];
extern int32_t DitherTablesReady;

// Fills the tables once; later calls do nothing.
void InitDitherTables();

// The Bayer index matrix (0..63) the tables are made from.
int BayerIndex(int row, int column);
