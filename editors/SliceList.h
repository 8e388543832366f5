// The Slices windoid's list: one row per slice of the tumble editor's object, numbered from 1
// ("slice 1", "slice 2", ...). Choosing a row makes that slice the editor's current one.
#pragma once
#include <string>

#include "framework/ListPane.h"

class ModelObject;
class Slice;
class SliceListPane;

class SliceListItem : public ListItem {
public:
    SliceListItem(SliceListPane* pane, int index);
    void Draw() override;
    void Activate(int x, int y, int flags) override;
    void GetRowRect(RECT* out) const override;

    std::string text;
    SliceListPane* pane = nullptr;
    // The slice's place in the object's list: rows never keep a slice that may have gone.
    int index = 0;
};

class SliceListPane : public WindoidListPane {
public:
    explicit SliceListPane(int flags = 0) : WindoidListPane(flags) { dragEnabled_ = 0; }
    ~SliceListPane() override;

    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    // A list that no longer matches the object's slices (changed from another view) is made
    // again first.
    void Draw(int kind, int hScroll, int vScroll) override;
    // A slice's order is the order of its cuts: the rows do not move.
    int DeleteSelected() override { return 0; }

    // Shows the object's slices (none for null); no row selected.
    void SetObject(ModelObject* object);
    ModelObject* GetObject() const { return object_; }
    // A row per slice again, none selected.
    void Rebuild();
    // The slice's row (the first when it is null or not the object's) is selected and drawn.
    void SelectSlice(Slice* slice);
    void SelectRow(int row);
    Slice* GetSelectedSlice() const;
    Slice* SliceAt(int row) const;
    void ClearSelection();
    // A row was chosen: the owner hears (kind 10, code the row).
    void Chosen(SliceListItem* item);

private:
    ModelObject* object_ = nullptr;
};
