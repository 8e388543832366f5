// A group box the dialog pane draws itself, under its caption: a box window laid over a page's
// drawn labels would keep showing what stood there when it was made (the page before's controls
// among them).
#pragma once

#include "framework/Controls.h"

class DialogGroupBox : public TextControl {
public:
    void Draw() override;
};
