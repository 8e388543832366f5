// Draws the editor's cursors and writes them as .cur files: the tool cursors (cursor10000.cur to
// cursor10016.cur) and the seven frames of the busy cursor (busy128.cur to busy134.cur). Each is
// 32 x 32, monochrome: black strokes with a white rim so that they show on any background.
// Everything is drawn here. With a second folder the pictures are also written there, eight
// times enlarged, as PPM files to look at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/LittleEndian.h"

namespace {

constexpr int kSize = 32;
constexpr double kPi = 3.14159265358979323846;

enum Ink : uint8_t { kClear, kBlack, kWhite };

struct Point {
    double x, y;
};

struct Cursor {
    Ink cells[kSize][kSize] = {};
    int hotX = 0, hotY = 0;

    void Put(int x, int y, Ink ink)
    {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize)
            cells[y][x] = ink;
    }
    // Every cell whose centre passes the test.
    template <class Inside> void Fill(Ink ink, Inside inside)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (inside(Point{x + 0.5, y + 0.5}))
                    cells[y][x] = ink;
    }
    // The white rim: every clear cell touching black.
    void Rim()
    {
        Cursor was = *this;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (was.cells[y][x] != kClear)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u >= 0 && v >= 0 && u < kSize && v < kSize
                            && was.cells[v][u] == kBlack)
                            cells[y][x] = kWhite;
                    }
            }
    }
};

double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A stroke from a to b (cell coordinates: the middle of cell (x, y) is (x + 0.5, y + 0.5)).
void Line(Cursor& c, Point a, Point b, double width, Ink ink = kBlack)
{
    a = {a.x + 0.5, a.y + 0.5};
    b = {b.x + 0.5, b.y + 0.5};
    c.Fill(ink, [&](Point p) { return SegmentDistance(p, a, b) <= width / 2; });
}

// Angles in degrees, counted clockwise on the screen from the right.
double AngleOf(Point p, Point centre)
{
    double a = std::atan2(p.y - centre.y, p.x - centre.x) * 180 / kPi;
    return a < 0 ? a + 360 : a;
}

bool InSweep(double angle, double from, double to)
{
    if (to - from >= 360)
        return true;
    const double span = std::fmod(to - from + 720, 360), at = std::fmod(angle - from + 720, 360);
    return at <= span;
}

void Arc(Cursor& c, Point centre, double radius, double width, double from, double to,
    Ink ink = kBlack)
{
    centre = {centre.x + 0.5, centre.y + 0.5};
    c.Fill(ink, [&](Point p) {
        return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) <= width / 2
            && InSweep(AngleOf(p, centre), from, to);
    });
}

void Ring(Cursor& c, Point centre, double radius, double width, Ink ink = kBlack)
{
    Arc(c, centre, radius, width, 0, 360, ink);
}

void Disc(Cursor& c, Point centre, double radius, Ink ink = kBlack)
{
    centre = {centre.x + 0.5, centre.y + 0.5};
    c.Fill(ink, [&](Point p) { return std::hypot(p.x - centre.x, p.y - centre.y) <= radius; });
}

void Box(Cursor& c, int left, int top, int right, int bottom, Ink ink = kBlack)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            c.Put(x, y, ink);
}

double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

void Triangle(Cursor& c, Point a, Point b, Point d, Ink ink = kBlack)
{
    a = {a.x + 0.5, a.y + 0.5};
    b = {b.x + 0.5, b.y + 0.5};
    d = {d.x + 0.5, d.y + 0.5};
    c.Fill(ink, [&](Point p) {
        const double s = Cross(a, b, p), t = Cross(b, d, p), u = Cross(d, a, p);
        return (s >= -0.3 && t >= -0.3 && u >= -0.3) || (s <= 0.3 && t <= 0.3 && u <= 0.3);
    });
}

// A filled arrow head with its tip at `tip`, pointing the way of `angle` (degrees).
void Head(Cursor& c, Point tip, double angle, double length = 5, double half = 4)
{
    const double r = angle * kPi / 180, dx = std::cos(r), dy = std::sin(r);
    const Point base{tip.x - dx * length, tip.y - dy * length};
    Triangle(c, tip, Point{base.x - dy * half, base.y + dx * half},
        Point{base.x + dy * half, base.y - dx * half});
}

Cursor Crosshair()
{
    Cursor c;
    Line(c, {15, 2}, {15, 12}, 1);
    Line(c, {15, 18}, {15, 28}, 1);
    Line(c, {2, 15}, {12, 15}, 1);
    Line(c, {18, 15}, {28, 15}, 1);
    c.Put(15, 15, kBlack);
    c.hotX = c.hotY = 15;
    return c;
}

Cursor Padlock()
{
    Cursor c;
    Arc(c, {15.5, 12}, 6, 2.2, 180, 360);
    Line(c, {9, 12}, {9, 15}, 2.2);
    Line(c, {22, 12}, {22, 15}, 2.2);
    Box(c, 6, 15, 25, 28);
    Disc(c, {15.5, 20}, 2, kWhite);
    Box(c, 15, 21, 16, 25, kWhite);
    c.hotX = 15;
    c.hotY = 20;
    return c;
}

Cursor Turn()
{
    Cursor c;
    const Point centre{15, 15};
    const double r = 10;
    Arc(c, centre, r, 2, 200, 330);
    Arc(c, centre, r, 2, 20, 150);
    // Each arrow head at the clockwise end of its arc, along the way the arc turns.
    for (double end : {330.0, 150.0}) {
        const double a = end * kPi / 180;
        const Point tip{centre.x + 0.5 + r * std::cos(a) - 0.5, centre.y + 0.5 + r * std::sin(a) - 0.5};
        Head(c, Point{tip.x - std::sin(a) * 3, tip.y + std::cos(a) * 3}, end + 90, 6, 4.5);
    }
    c.hotX = c.hotY = 15;
    return c;
}

Cursor FourWay()
{
    Cursor c;
    Line(c, {15, 4}, {15, 26}, 2);
    Line(c, {4, 15}, {26, 15}, 2);
    Head(c, {15.5, 1}, 270);
    Head(c, {15.5, 30}, 90);
    Head(c, {1, 15.5}, 180);
    Head(c, {30, 15.5}, 0);
    c.hotX = c.hotY = 15;
    return c;
}

// A dropper: the tip at the lower left, the bulb at the upper right.
Cursor Dropper()
{
    Cursor c;
    Line(c, {2, 29}, {5, 26}, 1.5);
    Line(c, {5, 26}, {17, 14}, 5);
    Line(c, {6.5, 24.5}, {15, 16}, 2, kWhite);
    Line(c, {14, 11}, {20, 17}, 3);
    Disc(c, {22, 9}, 5);
    c.hotX = 2;
    c.hotY = 29;
    return c;
}

Cursor Eye()
{
    Cursor c;
    // The lids: arcs of two circles meeting in the corners of the eye, white between them.
    const Point upper{16, 23.2}, lower{16, 7.8};
    const double r = 14.66;
    c.Fill(kWhite, [&](Point p) {
        return std::hypot(p.x - upper.x, p.y - upper.y) < r
            && std::hypot(p.x - lower.x, p.y - lower.y) < r;
    });
    Arc(c, {15.5, 22.7}, r, 1.8, 211, 329);
    Arc(c, {15.5, 7.3}, r, 1.8, 31, 149);
    Disc(c, {15.5, 15}, 4.6);
    Disc(c, {15.5, 15}, 1.6, kWhite);
    c.hotX = c.hotY = 15;
    return c;
}

// Two plates and the arrows drawing them together.
Cursor Connect()
{
    Cursor c;
    Box(c, 3, 5, 6, 26);
    Box(c, 25, 5, 28, 26);
    Line(c, {8, 15.5}, {10, 15.5}, 2);
    Head(c, {14.5, 15.5}, 0, 5, 5);
    Line(c, {21, 15.5}, {23, 15.5}, 2);
    Head(c, {16.5, 15.5}, 180, 5, 5);
    c.hotX = c.hotY = 15;
    return c;
}

Cursor Magnifier(bool plus)
{
    Cursor c;
    const Point lens{12, 12};
    Ring(c, lens, 8.5, 2.2);
    Line(c, {18.5, 18.5}, {27, 27}, 3.5);
    Line(c, {8, 12}, {16, 12}, 2);
    if (plus)
        Line(c, {12, 8}, {12, 16}, 2);
    c.hotX = c.hotY = 12;
    return c;
}

Cursor NoDrop()
{
    Cursor c;
    Ring(c, {15, 15}, 11, 3);
    Line(c, {8, 8}, {22, 22}, 3);
    c.hotX = c.hotY = 15;
    return c;
}

// A small crosshair whose middle is the hot spot, for the tools that draw or pick a point: the
// picture beside it says what the tool does.
void SmallCross(Cursor& c, int x, int y)
{
    Line(c, {double(x), double(y - 6)}, {double(x), double(y - 2)}, 1);
    Line(c, {double(x), double(y + 2)}, {double(x), double(y + 6)}, 1);
    Line(c, {double(x - 6), double(y)}, {double(x - 2), double(y)}, 1);
    Line(c, {double(x + 2), double(y)}, {double(x + 6), double(y)}, 1);
    c.Put(x, y, kBlack);
    c.hotX = x;
    c.hotY = y;
}

void Outline(Cursor& c, const std::vector<Point>& corners, double width)
{
    for (size_t i = 0; i < corners.size(); ++i)
        Line(c, corners[i], corners[(i + 1) % corners.size()], width);
}

// The polygon tool: the crosshair and a hexagon.
Cursor PolygonTool()
{
    Cursor c;
    SmallCross(c, 8, 8);
    std::vector<Point> six;
    for (int i = 0; i < 6; ++i) {
        const double a = (60.0 * i + 30) * kPi / 180;
        six.push_back(Point{21 + 8 * std::cos(a), 21 + 8 * std::sin(a)});
    }
    Outline(c, six, 1.5);
    return c;
}

// The resize tool: a corner pulled out along the diagonal.
Cursor ResizeTool()
{
    Cursor c;
    Line(c, {7, 7}, {24, 24}, 2);
    Head(c, {3, 3}, 225, 7, 5);
    Head(c, {28, 28}, 45, 7, 5);
    Box(c, 13, 20, 17, 24);
    Box(c, 20, 13, 24, 17);
    c.hotX = c.hotY = 15;
    return c;
}

// Add/Remove Handle: the crosshair, a handle square, and plus and minus.
Cursor HandleTool()
{
    Cursor c;
    SmallCross(c, 8, 8);
    Box(c, 13, 13, 19, 19);
    Box(c, 15, 15, 17, 17, kWhite);
    Line(c, {22, 25}, {30, 25}, 2);
    Line(c, {26, 21}, {26, 29}, 2);
    Line(c, {12, 27}, {18, 27}, 2);
    return c;
}

// Edit Surface: the crosshair on a shaded face seen at a slant.
Cursor SurfaceTool()
{
    Cursor c;
    SmallCross(c, 8, 8);
    const Point a{14, 17}, b{29, 14}, d{27, 28}, e{12, 30};
    Triangle(c, a, b, d);
    Triangle(c, a, d, e);
    for (int k = 0; k < 4; ++k)
        Line(c, {15.0 + 3 * k, 27}, {19.0 + 3 * k, 18}, 1, kWhite);
    return c;
}

// Skew: a slanted box with the arrows that push its top and bottom apart.
Cursor SkewTool()
{
    Cursor c;
    Outline(c, {{10, 9}, {27, 9}, {21, 22}, {4, 22}}, 1.5);
    Line(c, {12, 4}, {24, 4}, 1.5);
    Head(c, {29, 4}, 0, 5, 3.5);
    Line(c, {7, 27}, {19, 27}, 1.5);
    Head(c, {2, 27}, 180, 5, 3.5);
    c.hotX = c.hotY = 15;
    return c;
}

// Slice: a knife whose blade's edge is the cut.
Cursor SliceTool()
{
    Cursor c;
    Triangle(c, {2, 29}, {18, 13}, {21, 16});
    Line(c, {20, 11}, {28, 3}, 4);
    Line(c, {3, 28}, {17, 14}, 1, kWhite);
    c.hotX = 2;
    c.hotY = 29;
    return c;
}

// The Lighting tool: a bulb with its rays, the hot spot at the bulb's middle.
Cursor LightingTool()
{
    Cursor c;
    Ring(c, {15, 12}, 6.5, 2);
    Box(c, 12, 19, 19, 21);
    Box(c, 13, 23, 18, 24);
    Line(c, {15, 1}, {15, 3}, 1.5);
    Line(c, {4, 12}, {6, 12}, 1.5);
    Line(c, {24, 12}, {26, 12}, 1.5);
    Line(c, {7, 4}, {9, 6}, 1.5);
    Line(c, {23, 4}, {21, 6}, 1.5);
    c.hotX = 15;
    c.hotY = 12;
    return c;
}

// One frame of the busy cursor: a wedge turning inside a ring, a seventh of a turn each frame.
Cursor Busy(int frame)
{
    Cursor c;
    const Point centre{15, 15};
    Ring(c, centre, 11, 2);
    const double from = frame * 360.0 / 7 - 90;
    const Point m{centre.x + 0.5, centre.y + 0.5};
    c.Fill(kBlack, [&](Point p) {
        return std::hypot(p.x - m.x, p.y - m.y) <= 8.5 && InSweep(AngleOf(p, m), from, from + 90);
    });
    c.hotX = c.hotY = 15;
    return c;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// A .cur file of one image: black is AND 0 XOR 0, white AND 0 XOR 1, clear AND 1 XOR 0.
bool WriteCur(const std::string& path, const Cursor& c)
{
    constexpr uint32_t rowBytes = kSize / 8, maskBytes = rowBytes * kSize;
    constexpr uint32_t imageBytes = 40 + 8 + 2 * maskBytes;
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, 2);
    Put16(b, 1);
    b.push_back(kSize);
    b.push_back(kSize);
    b.push_back(2);
    b.push_back(0);
    Put16(b, uint32_t(c.hotX));
    Put16(b, uint32_t(c.hotY));
    Put32(b, imageBytes);
    Put32(b, 22);
    Put32(b, 40);
    Put32(b, kSize);
    Put32(b, kSize * 2);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, 0);
    Put32(b, 2 * maskBytes);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 2);
    Put32(b, 0);
    Put32(b, 0x000000);
    Put32(b, 0xFFFFFF);
    for (int mask = 0; mask < 2; ++mask)
        for (int y = kSize - 1; y >= 0; --y)
            for (int byte = 0; byte < int(rowBytes); ++byte) {
                uint8_t bits = 0;
                for (int k = 0; k < 8; ++k) {
                    const Ink ink = c.cells[y][byte * 8 + k];
                    const bool set = mask == 0 ? ink == kWhite : ink == kClear;
                    bits = uint8_t(bits | (set ? 0x80 >> k : 0));
                }
                b.push_back(bits);
            }
    return WriteFile(path, b);
}

// The picture eight times enlarged on a grey check, the hot spot marked red.
bool WritePreview(const std::string& path, const Cursor& c)
{
    constexpr int scale = 8, side = kSize * scale;
    std::string b = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int cx = x / scale, cy = y / scale;
            uint8_t v = ((x / 16 + y / 16) & 1) ? 150 : 110;
            const Ink ink = c.cells[cy][cx];
            if (ink == kBlack)
                v = 0;
            else if (ink == kWhite)
                v = 255;
            const bool hot = cx == c.hotX && cy == c.hotY && (x % scale == scale / 2 || y % scale == scale / 2);
            b.push_back(char(hot ? 255 : v));
            b.push_back(char(hot ? 0 : v));
            b.push_back(char(hot ? 0 : v));
        }
    return WriteFile(path, std::vector<uint8_t>(b.begin(), b.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: cursorgen folder [preview-folder]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, Cursor>> files;
    const Cursor cross = Crosshair();
    // The tool cursors by resource number; the ones without a shape of their own are the
    // crosshair.
    for (int i = 0; i < 17; ++i) {
        Cursor c = cross;
        switch (i) {
        case 1: c = Padlock(); break;
        case 2: c = Turn(); break;
        case 3: c = PolygonTool(); break;
        case 4: c = ResizeTool(); break;
        case 5: c = HandleTool(); break;
        case 6: c = SurfaceTool(); break;
        case 10: c = SkewTool(); break;
        case 14: c = SliceTool(); break;
        case 16: c = LightingTool(); break;
        case 7: c = FourWay(); break;
        case 8: c = Dropper(); break;
        case 9: c = Eye(); break;
        case 11: c = Connect(); break;
        case 12: c = Magnifier(false); break;
        case 13: c = Magnifier(true); break;
        case 15: c = NoDrop(); break;
        default: break;
        }
        files.emplace_back("cursor" + std::to_string(10000 + i), c);
    }
    for (int i = 0; i < 7; ++i)
        files.emplace_back("busy" + std::to_string(128 + i), Busy(i));
    for (auto& [name, c] : files) {
        c.Rim();
        if (!WriteCur(dir + "/" + name + ".cur", c)) {
            std::fprintf(stderr, "cursorgen: cannot write %s/%s.cur\n", dir.c_str(), name.c_str());
            return 1;
        }
        if (argc == 3 && !WritePreview(std::string(argv[2]) + "/" + name + ".ppm", c)) {
            std::fprintf(stderr, "cursorgen: cannot write %s/%s.ppm\n", argv[2], name.c_str());
            return 1;
        }
    }
    return 0;
}
