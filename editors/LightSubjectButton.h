// The lighting window's "Subject" button: pressed while the subject itself (the cube), not a
// light, is what the preview's drags turn and the colour bar colours. A click selects the
// subject.
#pragma once
#include "framework/Framework.h"

class LightingPane;

class SubjectButtonPane : public Pane {
public:
    explicit SubjectButtonPane(LightingPane* owner) : owner_(owner) {}

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;

    // Redraws only when the state changes.
    void SetPressed(int flag);
    int IsPressed() const { return pressed_; }

    // Its place, as the owner answers for this id.
    static constexpr int kId = 32;

private:
    LightingPane* owner_;
    int pressed_ = 1;
};
