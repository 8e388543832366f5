// Sound records on objects, as Object Properties writes them, for the walk view's sound tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ModelObject.h"

// A record of the kind ('@wav' or '@snd') named `name`: its flags (loop, on entry, on collision,
// on activation), its first byte, its enable word and the file name.
inline void GiveSoundRecord(ModelObject* o, int kind, const char* name,
    const std::array<int32_t, 4>& flags, uint8_t first, int32_t enabled)
{
    std::vector<uint8_t> payload(22);
    std::memcpy(payload.data(), flags.data(), sizeof(int32_t) * 4);
    payload[16] = first;
    payload[17] = 0;
    std::memcpy(payload.data() + 18, &enabled, 4);
    const std::string file = std::string(name) + ".wav";
    payload.insert(payload.end(), file.begin(), file.end());
    payload.push_back(0);
    ASSERT_EQ(o->GetAttributes()->Add(kind, name, uint32_t(std::strlen(name)), payload.data(),
                  uint32_t(payload.size())),
        1);
}
