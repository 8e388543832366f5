#include "game/MapNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

double RoundHalfAway(double v)
{
    double r = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    return r + 0.0; // no negative zero
}

int FormatDecimal(char* out, size_t size, double v, int decimals)
{
    if (size == 0)
        return 0;
    if (!std::isfinite(v)) {
        int n = std::snprintf(out, size, "%s", "0");
        return n;
    }
    // Away from a tie the library's nearest rounding is the one wanted; only values whose
    // scaled fraction is close to one half take the exact path below.
    static const double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals >= 0 && decimals <= 6 && std::fabs(v) < 1e9) {
        double scaled = std::fabs(v) * kScale[decimals];
        double fraction = scaled - std::floor(scaled);
        if (std::fabs(fraction - 0.5) > 1e-6) {
            char text[64];
            int n = std::snprintf(text, sizeof text, "%.*f", decimals, v);
            bool zero = true;
            for (int i = 0; i < n; i++)
                zero = zero && (text[i] == '0' || text[i] == '.' || text[i] == '-');
            return std::snprintf(out, size, "%s", zero && text[0] == '-' ? text + 1 : text);
        }
    }
    // The exact digits of |v| well past the place that decides; the library's own rounding
    // then only ever touches digits far below that place.
    char digits[512];
    int n = std::snprintf(digits, sizeof digits, "%.*f", decimals + 40, std::fabs(v));
    if (n <= 0 || n >= int(sizeof digits)) {
        out[0] = 0;
        return 0;
    }
    char* point = std::strchr(digits, '.');
    int intLength = int(point - digits);
    // Whole-number digits followed by the kept decimals, as one digit string.
    char kept[512];
    int k = 0;
    for (int i = 0; i < intLength; i++)
        kept[k++] = digits[i];
    for (int i = 0; i < decimals; i++)
        kept[k++] = point[1 + i];
    bool roundUp = point[1 + decimals] >= '5';
    if (roundUp) {
        int i = k - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            i--;
        }
        if (i >= 0) {
            kept[i]++;
        } else {
            std::memmove(kept + 1, kept, size_t(k));
            kept[0] = '1';
            k++;
            intLength++;
        }
    }
    bool zero = true;
    for (int i = 0; i < k; i++)
        zero = zero && kept[i] == '0';
    char text[600];
    int t = 0;
    if (v < 0 && !zero)
        text[t++] = '-';
    for (int i = 0; i < intLength; i++)
        text[t++] = kept[i];
    if (decimals > 0) {
        text[t++] = '.';
        for (int i = 0; i < decimals; i++)
            text[t++] = kept[intLength + i];
    }
    text[t] = 0;
    return std::snprintf(out, size, "%s", text);
}
