// A fresh folder under the test's own home for every test.
#pragma once

#include "support/TempFolder.h"

class KernelFolder : public TempFolderTest {
protected:
    KernelFolder() : TempFolderTest("kt") {}
};
