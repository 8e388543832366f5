/*
 * Passes requests a controller leaves unhandled up the supervisor chain, ending in nothing, 0 or
 * null at its top, and keeps the title and the attached record.
 */
#include "framework/Controller.h"

#include "framework/Framework.h"
#include "platform/ChunkStream.h"

#include <cstdio>
#include <cstring>

void Controller::Init(void* ownerObject)
{
    owner = ownerObject;
    title[0] = 0;
}

void Controller::Destroy()
{
    delete[] attachedRecord;
    attachedRecord = nullptr;
    delete this;
}

void Controller::ForwardSet(int32_t value)
{
    if (supervisor != nullptr)
        supervisor->ForwardSet(value);
}

int Controller::ForwardPair(void* object, int32_t code)
{
    if (supervisor != nullptr)
        supervisor->ForwardPair(object, code);
    // The supervisor's own answer is dropped.
    return 0;
}

Preferences* Controller::ForwardQuery()
{
    return supervisor != nullptr ? supervisor->ForwardQuery() : nullptr;
}

Controller* Controller::CreateChild(int32_t childKind)
{
    return supervisor != nullptr ? supervisor->CreateChild(childKind) : nullptr;
}

void Controller::SetTitle(const char* text)
{
    // The stored title itself is skipped, since snprintf may not copy a buffer onto itself.
    if (text != nullptr && text != title)
        std::snprintf(title, sizeof title, "%s", text);
    if (Window* window = GetWindow(kind))
        window->SetTitle(title);
}

void Controller::GetRecordTitle(char* out, size_t size) const
{
    if (size == 0)
        return;
    out[0] = 0;
    if (attachedRecord != nullptr)
        std::snprintf(out, size, "%s", attachedRecord + 4);
}

int Controller::CanAccept(ChunkStream* stream)
{
    // A stream at position 0 counts as empty, even if rewound after writing.
    return stream != nullptr && stream->GetPosition() != 0 ? 1 : 0;
}
