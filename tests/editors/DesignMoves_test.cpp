// Many selected objects moved in the running editor across rooms, undone and redone with Edit >
// Undo: the same rooms, member order and saved bytes at every step whether rooms are found
// through the member index or by looking at every member, the selection kept whole and in order, and the view asked to draw
// again once the edit is made.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "model/DocumentFile.h"
#include "model/MemberIndex.h"
#include "tests/model/ModelTestSupport.h"

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using MovesBytes = std::vector<char>;

class DesignMovesTest : public DesignWindowShellTest {
protected:
    DesignObject* MovesBox(double x, double y, double z, double w, double d, double h)
    {
        return AddBox(x, y, w, d, h, z);
    }
    MovesBytes MovesSaved(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
        std::ifstream in(path, std::ios::binary);
        return MovesBytes(std::istreambuf_iterator<char>(in), {});
    }
    // Three rooms of 100 units along x, 12 boxes in each, one of them across the room's
    // border; 40 loose boxes beyond them; every box placed in its room as an import places it.
    // The boxes (not the rooms) are selected.
    std::vector<DesignObject*> MovesScene()
    {
        std::vector<DesignObject*> boxes;
        for (int r = 0; r < 3; r++)
            rooms.push_back(MovesBox(r * 150, 0, 0, 100, 100, 60));
        for (int r = 0; r < 3; r++)
            for (int i = 0; i < 12; i++) {
                const double x = i == 11 ? r * 150 + 95 : r * 150 + 8 + (i % 4) * 22;
                boxes.push_back(MovesBox(x, 8 + (i / 4) * 30, 10, 10, 10, 10));
            }
        for (int i = 0; i < 40; i++)
            boxes.push_back(MovesBox(i * 12, 200, 0, 6, 6, 6));
        for (DesignObject* o : boxes)
            o->AssignToRoom();
        SelectObjects(canvas, boxes);
        Pump();
        return boxes;
    }
    // The model's spaces with their members in order: rooms "r<n>", boxes "b<n>".
    std::string MovesPlaces(const std::vector<DesignObject*>& boxes)
    {
        std::function<std::string(ModelObject*)> tree = [&](ModelObject* o) {
            std::string s = "?";
            for (size_t r = 0; r < rooms.size(); r++)
                if (o == rooms[r])
                    s = "r" + std::to_string(r);
            for (size_t b = 0; b < boxes.size(); b++)
                if (o == boxes[b])
                    s = "b" + std::to_string(b);
            if (o == Model()->world->root)
                s = "root";
            if (o->CountMembers() > 0) {
                s += "(";
                for (int32_t i = 0; i < o->CountMembers(); i++)
                    s += (i ? " " : "") + tree(o->GetMember(i));
                s += ")";
            }
            return s;
        };
        return tree(Model()->world->root);
    }
    // The space of each of the first 36 boxes (those of the rooms): "r<n>" or "root".
    std::string MovesRooms(const std::vector<DesignObject*>& boxes)
    {
        std::string s;
        for (size_t b = 0; b < 36 && b < boxes.size(); b++) {
            std::string place = boxes[b]->parent == Model()->world->root ? "root" : "?";
            for (size_t r = 0; r < rooms.size(); r++)
                if (boxes[b]->parent == rooms[r])
                    place = "r" + std::to_string(r);
            s += (b ? " " : "") + place;
        }
        return s;
    }
    bool MovesViewPending()
    {
        RECT r{};
        return GetUpdateRect(canvas->GetHWND(), &r, FALSE) != 0 && r.right > r.left;
    }

    std::vector<DesignObject*> rooms;
};

struct MovesRun {
    std::vector<MovesBytes> saved; // before, moved, undone, redone
    std::vector<std::string> places;
    std::vector<std::string> rooms;
};

TEST_F(DesignMovesTest, ObjectsMovedAcrossRoomsSaveTheSameBytesWithTheIndexAsWithTheScan)
{
    const int32_t threshold = MemberIndexThreshold;
    MovesRun runs[2];
    for (int indexed = 0; indexed < 2; indexed++) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        MemberIndexThreshold = indexed ? 0 : INT32_MAX;
        StartUntitled();
        rooms.clear();
        const std::vector<DesignObject*> boxes = MovesScene();
        MovesRun& run = runs[indexed];
        run.places.push_back(MovesPlaces(boxes));
        run.rooms.push_back(MovesRooms(boxes));
        run.saved.push_back(MovesSaved("before.GWX"));

        ASSERT_EQ(MoveObjects(canvas, boxes, {F(150), F(4), 0}), 0);
        EXPECT_EQ(SelectedObjects(canvas), boxes);
        Pump();
        run.places.push_back(MovesPlaces(boxes));
        run.rooms.push_back(MovesRooms(boxes));
        run.saved.push_back(MovesSaved("moved.GWX"));

        Chord(VK_CONTROL, 'Z');
        EXPECT_EQ(SelectedObjects(canvas), boxes);
        run.places.push_back(MovesPlaces(boxes));
        run.rooms.push_back(MovesRooms(boxes));
        run.saved.push_back(MovesSaved("undone.GWX"));

        Chord(VK_CONTROL, 'Z');
        EXPECT_EQ(SelectedObjects(canvas), boxes);
        run.places.push_back(MovesPlaces(boxes));
        run.rooms.push_back(MovesRooms(boxes));
        run.saved.push_back(MovesSaved("redone.GWX"));
        Stop();
        Undo_Clear();
    }
    MemberIndexThreshold = threshold;

    const MovesRun& indexed = runs[1];
    const MovesRun& scanned = runs[0];
    ASSERT_EQ(indexed.saved.size(), 4u);
    ASSERT_EQ(scanned.saved.size(), 4u);
    // The boxes of the first two rooms went into the next room, those of the last one out;
    // undo put each back into its room (undone last target first, so in the opposite order
    // within it), redo made the move again.
    EXPECT_EQ(indexed.rooms[0],
        "r0 r0 r0 r0 r0 r0 r0 r0 r0 r0 r0 root r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 root r2 r2 r2 r2 r2 "
        "r2 r2 r2 r2 r2 r2 root");
    EXPECT_EQ(indexed.rooms[1],
        "r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 root r2 r2 r2 r2 r2 r2 r2 r2 r2 r2 r2 root root root root "
        "root root root root root root root root root");
    EXPECT_EQ(indexed.rooms[2], indexed.rooms[0]);
    EXPECT_EQ(indexed.rooms[3], indexed.rooms[1]);
    EXPECT_NE(indexed.saved[0], indexed.saved[1]);
    EXPECT_EQ(indexed.saved[3], indexed.saved[1]);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(indexed.places[i], scanned.places[i]) << "step " << i;
        EXPECT_EQ(indexed.rooms[i], scanned.rooms[i]) << "step " << i;
        EXPECT_TRUE(indexed.saved[i] == scanned.saved[i]) << "step " << i;
    }
}

// Objects whose edit clears their mark leave the selection; the others keep their order.
TEST_F(DesignMovesTest, HiddenObjectsLeaveTheSelectionAndTheRestKeepTheirOrder)
{
    StartUntitled();
    std::vector<DesignObject*> boxes;
    for (int i = 0; i < 40; i++)
        boxes.push_back(MovesBox(i * 12, 0, 0, 6, 6, 6));
    SelectObjects(canvas, boxes);
    // The odd boxes hidden: their marks go.
    std::vector<DesignObject*> odd, even;
    for (size_t i = 0; i < boxes.size(); i++)
        (i % 2 ? odd : even).push_back(boxes[i]);
    ASSERT_EQ(RecordObjectEdit(canvas, "Hide", odd,
                  [](ChangeGroup* group) {
                      return MakeChangeRecord(group, 15) != nullptr ? 0 : -4;
                  }),
        0);
    Pump();
    for (DesignObject* o : odd)
        EXPECT_NE(o->flags & kDesignHidden, 0) << "the hide record hid the object";
    EXPECT_EQ(SelectedObjects(canvas), even);
    // Undo brings them back marked: they join the end of the selection in the edit's order.
    Chord(VK_CONTROL, 'Z');
    std::vector<DesignObject*> back = even;
    back.insert(back.end(), odd.begin(), odd.end());
    EXPECT_EQ(SelectedObjects(canvas), back);
}

// The view is asked to draw again once an edit is made, and draws it at the next paint.
TEST_F(DesignMovesTest, AnEditOfManyObjectsAsksTheViewToDrawAgainOnce)
{
    StartUntitled();
    std::vector<DesignObject*> boxes;
    for (int i = 0; i < 50; i++)
        boxes.push_back(MovesBox((i % 10) * 12, (i / 10) * 12, 0, 6, 6, 6));
    SelectObjects(canvas, boxes);
    Pump();
    ASSERT_FALSE(MovesViewPending());
    {
        HeldCanvasInvalidation outer;
        {
            HeldCanvasInvalidation inner;
            InvalidateDesignCanvases();
        }
        EXPECT_FALSE(MovesViewPending()) << "held while the outer hold lives";
    }
    EXPECT_TRUE(MovesViewPending());
    Pump();
    ASSERT_FALSE(MovesViewPending());
    {
        HeldCanvasInvalidation nothingAsked;
    }
    EXPECT_FALSE(MovesViewPending());

    ASSERT_EQ(MoveObjects(canvas, boxes, {F(3), 0, 0}), 0);
    EXPECT_TRUE(MovesViewPending());
    Pump();
    EXPECT_FALSE(MovesViewPending());
    EXPECT_EQ(UndoModelEdit(canvas), 1);
    EXPECT_TRUE(MovesViewPending());
}

} // namespace
