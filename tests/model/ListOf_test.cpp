/*
 * Exercises a typed view laid over a DynArray of raw pointers: what goes in through the view lands
 * in the array, and what the array does by itself shows through the view. One test fills and reads
 * it, one uses a view with no array behind it, and one appends during a range-for. The tests that
 * create an array destroy it themselves, since the view is not relied on to do so.
 */
#include "model/ListOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ListOfItem {
    std::string name;
};

// The item size has to be that of a pointer, because the slots hold ListOfItem addresses and not
// the items.
DynArray* NewPointerArray() { return DynArray::Create(0, int32_t(sizeof(void*)), 4); }

std::vector<std::string> NamesIn(const ListOf<ListOfItem>& list)
{
    std::vector<std::string> names;
    for (ListOfItem* item : list)
        names.push_back(item != nullptr ? item->name : "(null)");
    return names;
}

} // namespace

TEST(ListOfTest, ReadsAndFillsThePointersTheArrayStores)
{
    ListOfItem a{"a"}, b{"b"}, c{"c"};
    DynArray* array = NewPointerArray();
    ASSERT_NE(array, nullptr);
    const ListOf<ListOfItem> list(array);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Append(&a), 0);
    EXPECT_EQ(list.Append(&c), 1);
    // Append answers the new index but InsertAt answers 0 for success, even at index 1; c moves up
    // to index 2.
    EXPECT_EQ(list.InsertAt(1, &b), 0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(NamesIn(list), (std::vector<std::string>{"a", "b", "c"}));
    // The array holds plain pointers: its own reverse turns the typed view over too.
    array->Reverse();
    EXPECT_EQ(NamesIn(list), (std::vector<std::string>{"c", "b", "a"}));
    ListOfItem* raw = nullptr;
    ASSERT_EQ(array->GetItem(0, &raw), 0);
    EXPECT_EQ(raw, &c);
    // Outside the list there is nothing.
    EXPECT_EQ(list[-1], nullptr);
    EXPECT_EQ(list[3], nullptr);
    array->Destroy();
}

TEST(ListOfTest, AMissingArrayIsAnEmptyListThatTakesNothing)
{
    const ListOf<ListOfItem> none;
    ListOfItem a{"a"};
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(none.Append(&a), kArrayNoMemory);
    EXPECT_EQ(none.InsertAt(0, &a), kArrayNoMemory);
    EXPECT_TRUE(NamesIn(none).empty());
}

TEST(ListOfTest, AWalkReachesItemsAddedWhileItRuns)
{
    // As an index loop over the count would: what a step appends is walked too.
    ListOfItem a{"a"}, b{"b"}, c{"c"};
    DynArray* array = NewPointerArray();
    ASSERT_NE(array, nullptr);
    const ListOf<ListOfItem> list(array);
    list.Append(&a);
    std::vector<std::string> seen;
    // The end has to be judged anew at every step: the list holds one item when the loop starts,
    // and b and c join it from inside the body.
    for (ListOfItem* item : list) {
        seen.push_back(item->name);
        if (item == &a)
            list.Append(&b);
        else if (item == &b)
            list.Append(&c);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    array->Destroy();
}
