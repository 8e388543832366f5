/*
 * Builds the 8 x 8 ordered-dither thresholds on the first InitDitherTables call, which has to come
 * before the tables are read because they hold zeros until then.
 */
#include "raster/DitherTables.h"

uint16_t DitherThresholdRows[8][16];
uint16_t DitherCompactRows[8][8];
int32_t DitherStepRows[8][16];
int32_t DitherTablesReady = 0;

int BayerIndex(int row, int column)
{
    // Doubling rule: [[4B, 4B + 2], [4B + 3, 4B + 1]], from B1 = [[0, 2], [3, 1]].
    static const int kQuarter[2][2] = {{0, 2}, {3, 1}};
    int value = 0;
    // The lowest coordinate bits weigh most: row 0, column 1 gives 2, then 8, then 32, hence
    // threshold 32768.
    for (int bit = 2; bit >= 0; --bit)
        value = value * 4 + kQuarter[(row >> (2 - bit)) & 1][(column >> (2 - bit)) & 1];
    return value;
}

void InitDitherTables()
{
    if (DitherTablesReady != 0)
        return;
    DitherTablesReady = 1;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            const uint16_t threshold = static_cast<uint16_t>(BayerIndex(i, j) * 65536 / 64);
            DitherThresholdRows[i][2 * j] = threshold;
            DitherThresholdRows[i][2 * j + 1] = threshold;
            DitherCompactRows[i][j] = threshold;
        }
        // The & 7 takes the last step back to column 0, so a row's eight steps sum to zero.
        for (int j = 0; j < 8; ++j)
            DitherStepRows[i][j] = static_cast<int32_t>(DitherCompactRows[i][(j + 1) & 7])
                - static_cast<int32_t>(DitherCompactRows[i][j]);
        for (int j = 8; j < 16; ++j)
            DitherStepRows[i][j] = DitherStepRows[i][j - 8];
    }
}
