// The Preferences dialog's unit list in a real window: its 13 names in menu order, selected by
// preference unit number, and a person's pick read back as a unit number.
#include "tests/framework/ControlsFixture.h"

#include "editors/dialogs/UnitCombo.h"

namespace {

class UnitComboTest : public ControlsTest {
protected:
    UnitCombo* OpenUnitList()
    {
        OpenDialog();
        auto* combo = Add(new UnitCombo(), RECT{20, 20, 200, 260}, 77);
        ShowDialog();
        return combo;
    }
    std::string UnitComboItem(UnitCombo* combo, int index)
    {
        char text[64] = {};
        SendMessageA(combo->GetWindow(), CB_GETLBTEXT, WPARAM(index), LPARAM(text));
        return text;
    }
};

} // namespace

TEST_F(UnitComboTest, ListsTheUnitsAndSelectsThemByNumber)
{
    UnitCombo* combo = OpenUnitList();
    ASSERT_NE(combo->GetWindow(), nullptr);
    const std::vector<std::string> names = {"Inch", "Foot", "Yard", "Mile", "Millimeter",
        "Centimeter", "Meter", "Kilometer", "Point", "Pica", "Angstrom", "Parsec", "Custom"};
    ASSERT_EQ(SendMessageA(combo->GetWindow(), CB_GETCOUNT, 0, 0), LRESULT(names.size()));
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(UnitComboItem(combo, int(i)), names[i]) << i;
    // The list is the combo's own: the pane is not asked for items.
    EXPECT_TRUE(pane->selected.empty());

    const struct {
        int32_t number;
        const char* shown;
        int32_t readBack;
    } cases[] = {{1, "Inch", 1}, {7, "Meter", 7}, {9, "Pica", 9}, {10, "Point", 10},
        {12, "Parsec", 12}, {0, "Custom", 0}, {13, "Custom", 0}, {-2, "Custom", 0}};
    for (const auto& c : cases) {
        combo->SelectUnitNumber(c.number);
        EXPECT_EQ(WindowText(combo->GetWindow()), c.shown) << c.number;
        EXPECT_EQ(combo->SelectedUnitNumber(), c.readBack) << c.number;
    }

    // A person steps from Kilometer to the next item, Point, which is unit number 10.
    combo->SelectUnitNumber(8);
    pane->changes.clear();
    ClickOn(combo->GetWindow());
    EXPECT_EQ(RunDialog(), 0);
    TestKeyPress(VK_DOWN);
    TestKeyPress(VK_RETURN);
    EXPECT_EQ(RunDialog(), 0);
    EXPECT_EQ(WindowText(combo->GetWindow()), "Point");
    EXPECT_EQ(combo->SelectedUnitNumber(), 10);
    ASSERT_EQ(pane->changes.size(), 1u);
    EXPECT_EQ(pane->changes[0].id, 77);
}
