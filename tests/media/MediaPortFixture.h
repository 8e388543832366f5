// The ports of the platform tests with the program's media services installed, as the editor
// starts them.
#pragma once

#include "apps/gridwork/MediaServices.h"
#include "platform/PortFixture.h"

class MediaPortFixture : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        InstallMediaServices();
    }
    void TearDown() override
    {
        RemoveMediaServices();
        PortFixture::TearDown();
    }
};
