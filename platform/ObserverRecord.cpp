#include "platform/ObserverRecord.h"

#include <algorithm>
#include <cstdint>

#include "platform/ChunkStream.h"
#include "platform/PreferenceFields.h"
#include "platform/Stream.h"

using namespace preference_fields;

namespace {

constexpr int32_t kPathPointBytes = 24;

// 1/256 turn to radians and back, as the walk view converts them.
Fixed TurnToRadians(Fixed angle)
{
    return FixDiv(FixMul(angle, DoubleToFixed(3.141592653589793)), FromInt(128));
}

// Many turn values share one stored radian value; take one that stores back to the same
// radians, so an angle survives any number of saves and opens unchanged.
Fixed RadiansToTurn(Fixed radians)
{
    Fixed guess = FixDiv(FixMul(radians, FromInt(128)), DoubleToFixed(3.141592653589793));
    // The observer turns in whole steps: the whole value that stores so is the one it had.
    const Fixed whole = Fixed((int64_t(guess) + 0x8000) & ~int64_t(0xFFFF));
    if (TurnToRadians(whole) == radians)
        return whole;
    for (Fixed step = 0; step <= 64; step++) {
        if (TurnToRadians(guess + step) == radians)
            return guess + step;
        if (TurnToRadians(guess - step) == radians)
            return guess - step;
    }
    return guess;
}

int TransferOrientation(ChunkStream* s, FixedPoint3* turn)
{
    FixedPoint3 radians{TurnToRadians(turn->x), TurnToRadians(turn->y), TurnToRadians(turn->z)};
    int r = Stream::TransferByCode(s, &radians, kRecordRotation);
    if (r == 0 && s->IsWriting() != 1)
        *turn = FixedPoint3{
            RadiansToTurn(radians.x), RadiansToTurn(radians.y), RadiansToTurn(radians.z)};
    return r;
}

} // namespace

int ObserverRecord::Transfer(ChunkStream* s)
{
    bool writing = s->IsWriting() == 1;
    int16_t v = writing ? int16_t(1) : version;
    int r = TransferInt16(s, &v);
    // A later version's form is not ours to read: the observer keeps its placement and path.
    if (r == 0 && !writing && v > 1)
        return 0;
    FixedPoint3 p = position, o = orientation;
    int16_t l = lens, f = film;
    if (r == 0)
        r = TransferTriple(s, &p);
    if (r == 0)
        r = TransferOrientation(s, &o);
    if (r == 0)
        r = TransferInt16(s, &l);
    if (r == 0)
        r = TransferInt16(s, &f);
    int16_t n = int16_t(std::min<int32_t>(pointCount, INT16_MAX));
    if (r == 0)
        r = TransferInt16(s, &n);
    if (writing) {
        for (int i = 0; i < n && r == 0; i++) {
            r = TransferTriple(s, &points[i].position);
            if (r == 0)
                r = TransferOrientation(s, &points[i].orientation);
        }
        return r;
    }
    if (r == 0 && (n < 0 || int64_t(n) * kPathPointBytes > StreamBytesLeft(s)))
        r = -1;
    ObserverPathPoint* read = r == 0 ? new ObserverPathPoint[size_t(n) + 1] : nullptr;
    for (int i = 0; i < n && r == 0; i++) {
        r = TransferTriple(s, &read[i].position);
        if (r == 0)
            r = TransferOrientation(s, &read[i].orientation);
    }
    if (r != 0) {
        delete[] read;
        return r;
    }
    version = v;
    position = p;
    orientation = o;
    lens = l;
    film = f;
    delete[] points;
    points = read;
    pointCount = n;
    return 0;
}
